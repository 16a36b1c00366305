#!/usr/bin/python3
"""The facility's registry for the panel's check: the registry double (tests/usb), which
the check's nodes register with and whose Query API the facility view reads, holding
besides them another maker's node with a device tagged as one of our models, which the
view must not list. It keeps each node's devices apart: both nodes serve the demo's
converters, whose ids are the same on every node that serves them.

    facility_registry.py PORT
"""
import json
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "usb"))
from registry_double import BASE, QUERY, Registry  # noqa: E402

OTHER_NODE = "0b7c1f0e-5a4d-4c1e-9f00-00000000aa01"
OTHER_DEVICE = {
    "id": "0b7c1f0e-5a4d-4c1e-9f00-00000000aa02", "version": "1:0", "label": "TQ4410 Impostor", "description": "",
    "tags": {"urn:x-nmos:tag:asset:manufacturer/v1.0": ["Othermaker"],
             "urn:x-nmos:tag:asset:product/v1.0": ["TQ4410"]},
    "type": "urn:x-nmos:device:generic", "node_id": OTHER_NODE, "senders": [], "receivers": [],
    "controls": [{"type": "urn:x-nmos:control:ncp/v1.0", "href": "ws://127.0.0.1:9/x-nmos/ncp/v1.0/"}],
}



class FacilityRegistry(Registry):
    def __init__(self, port):
        super().__init__(port)
        self.by_node = {OTHER_NODE: {OTHER_DEVICE["id"]: OTHER_DEVICE}}  # node id: {device id: device}

    def _answer(self, method, path, body):
        status, answer = super()._answer(method, path, body)
        if method == "POST" and path == f"{BASE}/resource" and status in (200, 201):
            posted = json.loads(body)
            if posted["type"] == "device":
                self.by_node.setdefault(posted["data"]["node_id"], {})[posted["data"]["id"]] = posted["data"]
        elif method == "DELETE" and status == 204:
            kind, resource_id = path.rsplit("/", 2)[1:]
            for devices in ([self.by_node.pop(resource_id, {})] if kind == "nodes" else self.by_node.values()):
                devices.pop(resource_id, None)
        elif method == "GET" and path == f"{QUERY}/devices":
            return 200, [device for devices in self.by_node.values() for device in devices.values()]
        return status, answer


registry = FacilityRegistry(int(sys.argv[1]))
registry.hold("node", {"id": OTHER_NODE, "version": "1:0", "label": "Other maker", "hostname": "othermaker"})
registry.start()
threading.Event().wait()
