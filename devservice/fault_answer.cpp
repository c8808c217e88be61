#include "fault_answer.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "gzip_zeros.hpp"

namespace zenvaro::devservice {
namespace {

// Building a stream that inflates to gigabytes takes seconds; scenarios
// that ask for one again get the same bytes at once.
std::shared_ptr<const std::string> cached_gzip_zeros(std::uint64_t size) {
  static std::mutex mutex;
  static std::map<std::uint64_t, std::shared_ptr<const std::string>> made;
  const std::lock_guard lock(mutex);
  auto& body = made[size];
  if (!body) body = std::make_shared<const std::string>(gzip_zeros(size));
  return body;
}

// Sends `body` a few bytes each second; stops when the client has gone or
// the service is told to stop waiting.
// The object's JSON text with one member more, "padding", of `size` "x".
std::string padded_object(const std::string& object, std::uint64_t size) {
  const std::size_t close = object.rfind('}');
  const bool empty = object.find_first_not_of(" \t\r\n{", object.find('{') + 1) == close;
  std::string padded = object.substr(0, close);
  padded.reserve(close + size + 16);
  padded += empty ? "\"padding\":\"" : ",\"padding\":\"";
  padded.append(static_cast<std::size_t>(size), 'x');
  padded += "\"}";
  return padded;
}

httplib::ContentProvider trickle(Service& service, std::shared_ptr<const std::string> body, int bytes_per_s) {
  return [&service, body, bytes_per_s](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    if (!service.pause(std::chrono::seconds(1))) return false;
    const std::size_t chunk = std::min(length, static_cast<std::size_t>(bytes_per_s));
    return sink.write(body->data() + offset, chunk);
  };
}

// Sends nothing of the body for the longest fault delay, then gives up.
httplib::ContentProvider stall(Service& service) {
  return [&service](std::size_t, std::size_t, httplib::DataSink&) {
    service.pause(std::chrono::milliseconds(max_fault_delay_ms));
    return false;
  };
}

httplib::ContentProvider at_once(std::shared_ptr<const std::string> body) {
  return [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    return sink.write(body->data() + offset, length);
  };
}

httplib::ContentProviderWithoutLength in_chunks(std::shared_ptr<const std::string> body) {
  return [body](std::size_t offset, httplib::DataSink& sink) {
    const std::size_t chunk = std::min<std::size_t>(body->size() - offset, std::size_t{1} << 16);
    if (!sink.write(body->data() + offset, chunk)) return false;
    if (offset + chunk == body->size()) sink.done();
    return true;
  };
}

}  // namespace

void write_fault_answer(Service& service, const Fault& fault, httplib::Response& response) {
  response.status = fault.status;
  response.set_header("Cache-Control", "no-store");
  for (const auto& [name, value] : fault.headers) {
    response.set_header(name, value);
  }
  std::shared_ptr<const std::string> body;
  if (fault.gzip_inflates_to != 0) {
    body = cached_gzip_zeros(fault.gzip_inflates_to);
    response.set_header("Content-Encoding", "gzip");
  } else if (fault.pad_bytes != 0) {
    body = std::make_shared<const std::string>(padded_object(fault.body, fault.pad_bytes));
  } else {
    body = std::make_shared<const std::string>(fault.body);
  }
  if (body->empty()) {
    response.set_content(std::string(), fault.content_type);
    return;
  }
  if (fault.chunked) {
    response.set_chunked_content_provider(fault.content_type, in_chunks(body));
    return;
  }
  // A provider with a length keeps the server from compressing the body itself.
  httplib::ContentProvider provider = fault.stall                     ? stall(service)
                                      : fault.trickle_bytes_per_s > 0 ? trickle(service, body, fault.trickle_bytes_per_s)
                                                                      : at_once(body);
  response.set_content_provider(body->size(), fault.content_type, std::move(provider));
}

}  // namespace zenvaro::devservice
