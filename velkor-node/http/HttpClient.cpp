/*
 * Carries HTTP requests over a plain or TLS stream through a Link, either for one request alone or
 * kept open for one server. StreamLink runs each request as a turn (resolve once, connect, TLS
 * handshake, write, read) under one timer for the whole turn. Every handler compares the turn it
 * captured with turn_ and returns if the link has moved on. finish hands the response to done once
 * and closes the connection after a failure, while a Wire shared with the handlers keeps the
 * stream alive until they end. ClientConnection keeps its link while requests go to the same host,
 * port and TLS context.
 */
#include "HttpClient.h"

#include <openssl/ssl.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <type_traits>

#include "ServerStreams.h"

namespace velkor::node::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = boost::asio::ip::tcp;

// A registry's or authorization server's answers are small; a larger one is no such server's.
constexpr std::size_t kAnswerLimit = 1024 * 1024;

// DNS-SD gives names as fully qualified ("registry.example.com."); certificates name
// them without the final dot.
std::string certificateName(const std::string& host) {
  // Only one trailing dot is removed; an empty host comes back as it is.
  return !host.empty() && host.back() == '.' ? host.substr(0, host.size() - 1) : host;
}

// An exchange that ended before an answer, and why.
ClientResponse noAnswer(std::string why) {
  ClientResponse response;
  response.error = std::move(why);
  return response;
}

}  // namespace

// The connection to one server and the request on it, plain or over TLS.
class ClientConnection::Link {
 public:
  virtual ~Link() = default;
  virtual void send(ClientRequest request, std::function<void(ClientResponse)> done) = 0;
  virtual void close() = 0;
  virtual bool serves(const ClientRequest& request) const = 0;
};

namespace {

// One connection and what its operations work on; the operations hold it until they
// end, so that a connection given up on (timed out, closed) outlives its last handler.
template <class Stream>
struct Wire {
  explicit Wire(Stream made) : stream(std::move(made)) {}
  Stream stream;
  bhttp::request<bhttp::string_body> message;
  beast::flat_buffer buffer;
  std::optional<bhttp::response_parser<bhttp::string_body>> parser;
};

template <class Stream>
class StreamLink final : public ClientConnection::Link, public std::enable_shared_from_this<StreamLink<Stream>> {
 public:
  StreamLink(boost::asio::io_context& network, const ClientRequest& first, bool keepAlive)
      : network_(network), resolver_(network), timer_(network), host_(first.host), port_(first.port),
        tls_(first.tls), keepAlive_(keepAlive) {}

  bool serves(const ClientRequest& request) const override {
    return request.host == host_ && request.port == port_ && request.tls == tls_;
  }

  void send(ClientRequest request, std::function<void(ClientResponse)> done) override {
    request_ = std::move(request);
    done_ = std::move(done);
    // Each send opens a new turn; the timer and every handler of this request carry it, so a late
    // completion from an earlier turn has no effect.
    const unsigned turn = ++turn_;
    timer_.expires_after(request_.limit);
    // On expiry only the resolver is cancelled here; finish then drops the connection, because the
    // status is 0, which ends any pending connect, write or read.
    timer_.async_wait([self = this->shared_from_this(), turn](beast::error_code error) {
      if (error || turn != self->turn_) return;
      self->resolver_.cancel();
      self->finish(noAnswer("timed out"));
    });
    // A connection left open by an earlier request counts as reused, so a failure on it leads to
    // one more connect.
    if (wire_) return write(turn, true);
    // The cached resolution skips DNS, which is how a server that closed the connection is reached
    // again.
    if (resolved_) return connect(turn);
    resolver_.async_resolve(host_, port_, [self = this->shared_from_this(), turn](beast::error_code error,
                                                                                  tcp::resolver::results_type found) {
      if (turn != self->turn_) return;
      if (error) return self->finish(noAnswer("cannot resolve: " + error.message()));
      self->resolved_ = std::move(found);
      self->connect(turn);
    });
  }

  void close() override {
    // Moving the turn on makes every pending handler return, and the pending done is not called.
    ++turn_;
    timer_.cancel();
    resolver_.cancel();
    drop();
  }

 private:
  using WirePointer = std::shared_ptr<Wire<Stream>>;

  // A new Wire is made on every connect, so a retry starts from a fresh stream, buffer and parser.
  void connect(unsigned turn) {
    if constexpr (std::is_same_v<Stream, TlsStream>)
      wire_ = std::make_shared<Wire<Stream>>(Stream(network_, *tls_));
    else
      wire_ = std::make_shared<Wire<Stream>>(Stream(network_));
    // The resolved endpoints are tried in order, and the handler gets the one that accepted.
    beast::get_lowest_layer(wire_->stream)
        .async_connect(*resolved_, [self = this->shared_from_this(), wire = wire_, turn](beast::error_code error,
                                                                                        const tcp::endpoint& peer) {
          if (turn != self->turn_) return;
          if (error) return self->finish(noAnswer("cannot connect: " + error.message()));
          self->peerAddress_ = peer.address().to_string();
          if constexpr (std::is_same_v<Stream, TlsStream>)
            self->handshake(turn);
          else
            self->write(turn, false);
        });
  }

  void handshake(unsigned turn) {
    const std::string name = certificateName(host_);
    beast::error_code notAddress;
    // An error here means `name` is a host name rather than an IP literal.
    boost::asio::ip::make_address(name, notAddress);
    // SNI carries names only; an address is checked against the certificate all the same.
    if (notAddress && SSL_set_tlsext_host_name(wire_->stream.native_handle(), name.c_str()) != 1)
      return finish(noAnswer("cannot name " + name + " to the registry's TLS"));
    // host_name_verification passes only when the chain was already verified against the context
    // and the certificate names `name`.
    wire_->stream.set_verify_callback(boost::asio::ssl::host_name_verification(name));
    wire_->stream.async_handshake(boost::asio::ssl::stream_base::client,
                                  [self = this->shared_from_this(), wire = wire_, turn](beast::error_code error) {
                                    if (turn != self->turn_) return;
                                    if (error) return self->finish(noAnswer("TLS handshake failed: " + error.message()));
                                    self->write(turn, false);
                                  });
  }

  // `reused`: the connection carried an earlier request, and the server may have closed
  // it since; a failure then means connecting again, once.
  void write(unsigned turn, bool reused) {
    auto& message = wire_->message;
    // HTTP/1.1 (version 11). The whole message is rebuilt for each request, so no header from an
    // earlier one is kept.
    message = {request_.method, request_.target, 11};
    message.set(bhttp::field::host, host_ + ":" + port_);
    message.set(bhttp::field::accept, kJsonContentType);
    message.set(bhttp::field::user_agent, "velkor-node");
    if (!request_.authorization.empty()) message.set(bhttp::field::authorization, request_.authorization);
    // keepAlive_ is false for sendRequest, so a single request asks the server to close after
    // answering.
    message.keep_alive(keepAlive_);
    if (request_.body) {
      message.set(bhttp::field::content_type, request_.contentType);
      message.body() = *request_.body;
    }
    // An empty body still says so, as many servers want.
    message.content_length(message.body().size());
    bhttp::async_write(wire_->stream, message,
                       [self = this->shared_from_this(), wire = wire_, turn, reused](beast::error_code error, std::size_t) {
                         if (turn != self->turn_) return;
                         if (error) return self->failed(turn, reused, "cannot send: " + error.message());
                         self->read(turn, reused);
                       });
  }

  void read(unsigned turn, bool reused) {
    // A parser takes one message, so each read gets a fresh one, and the buffer is cleared of what
    // was left from an earlier answer.
    wire_->parser.emplace();
    wire_->parser->body_limit(kAnswerLimit);
    wire_->buffer.clear();
    bhttp::async_read(wire_->stream, wire_->buffer, *wire_->parser,
                      [self = this->shared_from_this(), wire = wire_, turn, reused](beast::error_code error, std::size_t) {
                        if (turn != self->turn_) return;
                        if (error) return self->failed(turn, reused, "no answer: " + error.message());
                        auto& answer = wire->parser->get();
                        // The connection stays only if both sides want it; otherwise it is dropped
                        // before done is called, and the next send connects again at the address
                        // already resolved.
                        const bool open = self->keepAlive_ && answer.keep_alive();
                        ClientResponse response{answer.result_int(), std::move(answer.body()), {}, self->peerAddress_};
                        if (!open) self->drop();
                        self->finish(std::move(response));
                      });
  }

  // drop comes first so that connect builds a new Wire. The retry goes through connect, which
  // writes with reused false, so a second failure ends the request.
  void failed(unsigned turn, bool reused, std::string why) {
    drop();
    if (reused) return connect(turn);
    finish(noAnswer(std::move(why)));
  }

  // Only the socket is closed here; the Wire itself lives on while a pending handler holds it.
  void drop() {
    if (!wire_) return;
    beast::error_code ignored;
    tcp::socket& socket = beast::get_lowest_layer(wire_->stream).socket();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    wire_.reset();
  }

  // An empty done_ means this turn has already finished, for example when the timer and an error
  // both arrive, so a second call does nothing. done_ is moved out before the call, so done may
  // send again on this link.
  void finish(ClientResponse response) {
    if (!done_) return;
    ++turn_;
    timer_.cancel();
    // Every failure drops the connection, so the next request connects again.
    if (response.status == 0) drop();
    auto done = std::move(done_);
    done_ = nullptr;
    done(std::move(response));
  }

  boost::asio::io_context& network_;
  tcp::resolver resolver_;
  boost::asio::steady_timer timer_;
  const std::string host_;
  const std::string port_;
  const std::shared_ptr<boost::asio::ssl::context> tls_;
  const bool keepAlive_;
  std::optional<tcp::resolver::results_type> resolved_;
  std::string peerAddress_;  // of the connection open now
  WirePointer wire_;
  unsigned turn_ = 0;  // answers of an earlier turn (timed out, closed) find it moved on
  ClientRequest request_;
  std::function<void(ClientResponse)> done_;
};

std::shared_ptr<ClientConnection::Link> linkFor(boost::asio::io_context& network, const ClientRequest& request,
                                                bool keepAlive) {
  // The request's TLS context decides the stream type for the link's whole life.
  if (request.tls) return std::make_shared<StreamLink<TlsStream>>(network, request, keepAlive);
  return std::make_shared<StreamLink<PlainStream>>(network, request, keepAlive);
}

}  // namespace

std::string failureOf(const ClientResponse& response) {
  return response.status == 0 ? response.error : "HTTP " + std::to_string(response.status);
}

// Passing false makes this a single-use connection.
void sendRequest(boost::asio::io_context& network, ClientRequest request, std::function<void(ClientResponse)> done) {
  // The link keeps itself alive through its handlers until it has answered.
  linkFor(network, request, false)->send(std::move(request), std::move(done));
}

ClientConnection::ClientConnection(boost::asio::io_context& network) : network_(network) {}

// Closing moves the link's turn on, so a request still pending never reaches its done.
ClientConnection::~ClientConnection() {
  if (link_) link_->close();
}

void ClientConnection::send(ClientRequest request, std::function<void(ClientResponse)> done) {
  // serves compares host, port and the TLS context pointer, so a different context counts as
  // another server and gets a new link.
  if (link_ && !link_->serves(request)) {
    link_->close();
    link_.reset();
  }
  if (!link_) link_ = linkFor(network_, request, true);
  link_->send(std::move(request), std::move(done));
}

}  // namespace velkor::node::http
