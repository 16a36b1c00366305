/*
 * Runs the blocking browse on a worker thread and posts its adverts to the network thread, which
 * drops them if the lifetime has ended.
 */
#include "BackgroundBrowse.h"

#include <boost/asio/post.hpp>

namespace velkor::node {

BackgroundBrowse::BackgroundBrowse(boost::asio::io_context& network, Browse browse, Found found)
    : network_(network), browse_(std::move(browse)), found_(std::move(found)) {}

BackgroundBrowse::~BackgroundBrowse() {
  lifetime_.end();
  wait();
}

void BackgroundBrowse::start() {
  wait();
  thread_ = std::thread([this] {
    std::vector<ServiceAdvert> adverts = browse_();
    boost::asio::post(network_, [this, alive = lifetime_.watch(), adverts = std::move(adverts)] {
      if (alive.ended()) return;
      // The worker has already posted and is ending, so this join is brief and leaves no joinable
      // thread for the next start.
      wait();
      found_(adverts);
    });
  });
}

void BackgroundBrowse::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace velkor::node
