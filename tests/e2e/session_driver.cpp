// Runs the program's own service client and desktop session against the
// development service, for the end-to-end session tests. Each step prints
// one JSON line on standard output.
//
//   session_driver client post-form PATH[,PATH...] [NAME=VALUE...]
//   session_driver client get-json PATH TOKEN      (record: {"status": string})
//   session_driver client post-json PATH TOKEN JSON
//   session_driver client send METHOD ADDRESS
//   session_driver client repeat N PATH            (N GETs, one after another)
//   session_driver client parallel N PATH          (N GETs at once)
//   session_driver session [--memory] STEP...
//       state | token | tokens2 (two tasks at once) | forget | sign-out |
//       install=PAIR_JSON | advance=SECONDS (moves the session's clock on)

#include <atomic>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "config/config.hpp"
#include "session/refresh_token_store.hpp"
#include "session/service_client.hpp"
#include "session/session.hpp"
#include "shell/gtk/credential_store.hpp"
#include "support/async/runtime.hpp"
#include "support/json/object_reader.hpp"

namespace {

namespace net = boost::asio;
using namespace zenvaro;
using nlohmann::json;

// These names go out under the "error" key, so changing one changes what a reader of the output
// has to match. There is no default case, which lets the compiler warn when a kind is added
// without a name.
const char* kind_name(session::ApiError::Kind kind) {
  switch (kind) {
    case session::ApiError::Kind::Unreachable: return "Unreachable";
    case session::ApiError::Kind::SignedOut: return "SignedOut";
    case session::ApiError::Kind::NotAvailable: return "NotAvailable";
    case session::ApiError::Kind::Http: return "Http";
  }
  return "?";
}

// Carries the same five keys for each kind of error, so a reader need not test which of them are
// present.
json error_json(const session::ApiError& error) {
  return {{"error", kind_name(error.kind)}, {"detail", error.detail}, {"status", error.status},
          {"code", error.code}, {"text", error.text()}};
}

// The two shapes are told apart by the "error" key, which only a failure has; "status" appears in
// both.
json answer_json(const session::ApiResult<session::HttpAnswer>& answer) {
  if (!answer) return error_json(answer.error());
  return {{"status", answer->status}, {"body", answer->body}};
}

struct Health {
  std::string status;
};

zenvaro::json::Decoded<Health> decode_health(const nlohmann::json& value) {
  zenvaro::json::ObjectReader reader(value);
  Health health;
  health.status = reader.required_string("status");
  return reader.finish(std::move(health));
}

// Runs one step on the runtime and waits for its JSON line.
void print_step(async::Runtime& runtime, net::awaitable<json> step) {
  std::promise<json> line;
  auto done = line.get_future();
  // An exception that ends the step travels through the promise and is thrown again by done.get(),
  // on the thread that called print_step. In that case the value is only a default one and is
  // dropped.
  net::co_spawn(runtime.executor(), std::move(step), [&line](std::exception_ptr failure, json value) {
    if (failure) {
      line.set_exception(failure);
    } else {
      line.set_value(std::move(value));
    }
  });
  // Waiting here makes steps run one after another. std::endl flushes, so a test reading a pipe
  // has this line before the next step begins.
  std::cout << done.get().dump() << std::endl;
}

// Like the other steps, it takes pointers and values, no references: a coroutine's frame keeps
// just what it is given, and a reference to a caller's temporary would dangle once the step is
// suspended.
net::awaitable<json> post_form_step(session::ServiceClient* client, std::vector<std::string> paths,
                                    url::FormPairs fields) {
  const auto answer = co_await client->post_form(std::move(paths), std::move(fields));
  co_return answer_json(answer);
}

net::awaitable<json> get_json_step(session::ServiceClient* client, std::string path, std::string token) {
  const auto record = co_await client->get_json<Health>(std::move(path), std::move(token), session::AnswerKind::alert_list,
                                                          &decode_health);
  if (!record) co_return error_json(record.error());
  // Built again from the decoded record, so the line shows what the decoder took out of the
  // answer, not the raw body.
  co_return json{{"record", {{"status", record->status}}}};
}

net::awaitable<json> post_json_step(session::ServiceClient* client, std::string path, std::string token,
                                    json value) {
  const auto answer = co_await client->post_json(std::move(path), std::move(token), std::move(value),
                                                session::AnswerKind::handoff);
  co_return answer_json(answer);
}

net::awaitable<json> send_step(session::ServiceClient* client, session::HttpRequest request) {
  const auto answer = co_await client->send(std::move(request));
  co_return answer_json(answer);
}

// Used by "repeat" and "parallel". Unlike "send", which takes a full address, this puts the
// service's origin directly before the path, adding no slash between them.
net::awaitable<json> get_step(session::ServiceClient* client, std::string path) {
  session::HttpRequest request;
  request.address = config::service_origin() + path;
  const auto answer = co_await client->send(std::move(request));
  co_return answer_json(answer);
}

net::awaitable<json> token_step(session::Session* session) {
  const auto token = co_await session->access_token();
  if (!token) co_return error_json(token.error());
  co_return json{{"token", *token}};
}

net::awaitable<json> two_tokens_step(session::Session* session) {
  using namespace net::experimental::awaitable_operators;
  // The operator runs both steps concurrently and resumes when both are done. It would cancel one
  // if the other threw, but token_step turns a refused token into a JSON value, so a refusal on
  // one side leaves the other running.
  auto [first, second] = co_await (token_step(session) && token_step(session));
  // Whole JSON values are compared, so two identical errors also give "same": true; look at
  // "results" to see whether tokens came back.
  co_return json{{"results", {first, second}}, {"same", first == second}};
}

net::awaitable<json> install_step(session::Session* session, session::TokenPair pair) {
  const bool installed = co_await session->install_tokens(std::move(pair));
  co_return json{{"installed", installed}};
}

// The awaited call yields no result, so the fixed true says only that it returned without
// throwing; sign_out_step does the same.
net::awaitable<json> forget_step(session::Session* session) {
  co_await session->forget_access_token();
  co_return json{{"forgotten", true}};
}

net::awaitable<json> sign_out_step(session::Session* session) {
  co_await session->sign_out();
  co_return json{{"signed_out", true}};
}

// Returns 2 for an unknown command and 0 otherwise, even when the service answered with an error,
// which shows only in the JSON. A missing argument throws from at().
int run_client(async::Runtime& runtime, session::ServiceClient& client, const std::vector<std::string>& args) {
  const std::string& command = args.at(0);
  if (command == "post-form") {
    std::vector<std::string> paths;
    // The bound is <= so that an empty last path is kept. "a,b" has size 3: start 0 gives "a",
    // start 2 gives "b", and start 4 ends the loop. "a," gives "a" and an empty path.
    for (std::size_t start = 0; start <= args.at(1).size();) {
      const auto comma = args[1].find(',', start);
      const auto end = comma == std::string::npos ? args[1].size() : comma;
      paths.push_back(args[1].substr(start, end - start));
      start = end + 1;
    }
    url::FormPairs fields;
    for (std::size_t i = 2; i < args.size(); ++i) {
      const auto equals = args[i].find('=');
      // Splits at the first '=' only: "a=b=c" becomes the name "a" with the value "b=c". Without
      // '=', the whole argument is the name and the value is empty.
      fields.emplace_back(args[i].substr(0, equals), equals == std::string::npos ? "" : args[i].substr(equals + 1));
    }
    print_step(runtime, post_form_step(&client, std::move(paths), std::move(fields)));
  } else if (command == "get-json") {
    print_step(runtime, get_json_step(&client, args.at(1), args.at(2)));
  } else if (command == "post-json") {
    print_step(runtime, post_json_step(&client, args.at(1), args.at(2), json::parse(args.at(3))));
  } else if (command == "send") {
    session::HttpRequest request;
    request.method = args.at(1);
    request.address = args.at(2);
    print_step(runtime, send_step(&client, std::move(request)));
  } else if (command == "repeat") {
    // One line for each request, and each is answered before the next starts. A count of 0 prints
    // nothing, whereas "parallel" then prints an empty array.
    for (int i = 0; i < std::stoi(args.at(1)); ++i) print_step(runtime, get_step(&client, args.at(2)));
  } else if (command == "parallel") {
    // Every request starts before any has finished.
    std::vector<std::future<json>> results;
    for (int i = 0; i < std::stoi(args.at(1)); ++i) {
      results.push_back(net::co_spawn(runtime.executor(), get_step(&client, args.at(2)), net::use_future));
    }
    json lines = json::array();
    // Results are collected in starting order, not in the order of finishing, so entry i belongs
    // to request i. A request that ended in an exception throws it here.
    for (auto& result : results) lines.push_back(result.get());
    std::cout << lines.dump() << std::endl;
  } else {
    std::cerr << "unknown client command " << command << "\n";
    return 2;
  }
  return 0;
}

int run_session(async::Runtime& runtime, session::ServiceClient& client, std::vector<std::string> args) {
  // The flag counts only as the first argument; further on it would be taken for an unknown step.
  const bool in_memory = !args.empty() && args.front() == "--memory";
  if (in_memory) args.erase(args.begin());
  session::RefreshTokenStore store(in_memory ? nullptr : shell::gtk::make_credential_store());
  // Shared by the clock below and the "advance=" step, so copies of the clock see each change. It
  // is atomic because the session's work runs on the runtime while this thread changes it.
  auto offset = std::make_shared<std::atomic<long long>>(0);
  auto now = [offset] { return session::Clock::now() + std::chrono::seconds(offset->load()); };
  session::Session session(client, store, now);
  std::promise<void> loaded;
  // Registered before load(), and waited for before the first step, so that no step sees a session
  // whose stored sign-in is still being read.
  session.when_loaded([&loaded](bool) { loaded.set_value(); });
  session.load();
  loaded.get_future().wait();

  // The steps share one session, so their order matters. An unknown step ends the run with 2,
  // after the steps before it have already taken effect.
  for (const std::string& step : args) {
    if (step == "state") {
      std::cout << json{{"signed_in", session.signed_in()}}.dump() << std::endl;
    } else if (step == "token") {
      print_step(runtime, token_step(&session));
    } else if (step == "tokens2") {
      print_step(runtime, two_tokens_step(&session));
    } else if (step == "forget") {
      print_step(runtime, forget_step(&session));
    } else if (step == "sign-out") {
      print_step(runtime, sign_out_step(&session));
    } else if (step.starts_with("install=")) {
      // Both "install=" and "advance=" are eight characters long, hence substr(8). Text that is
      // not JSON throws from the parser; a value the decoder rejects is reported below.
      auto pair = session::decode_token_pair(json::parse(step.substr(8)));
      if (!pair) {
        std::cerr << "not a token pair: " << pair.error().message << "\n";
        return 2;
      }
      print_step(runtime, install_step(&session, std::move(*pair)));
    } else if (step.starts_with("advance=")) {
      *offset += std::stoll(step.substr(8));
      // Prints the total and not the step: advance=60 followed by advance=30 prints 60, then 90.
      std::cout << json{{"advanced", offset->load()}}.dump() << std::endl;
    } else {
      std::cerr << "unknown session step " << step << "\n";
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Two arguments are the minimum, so the rest handed on below is not empty and run_client can
  // read its command.
  if (args.size() < 2 || (args[0] != "client" && args[0] != "session")) {
    std::cerr << "usage: session_driver client|session ...\n";
    return 2;
  }
  // Done before the runtime exists, since curl's global setup belongs ahead of other threads that
  // may use the library.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  // The inner scope makes the client and then the runtime go away before curl_global_cleanup,
  // which must not run while curl is still in use.
  int status = 0;
  {
    async::Runtime runtime;
    auto client = session::ServiceClient::create(runtime.executor());
    if (!client) return 1;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    status = args[0] == "client" ? run_client(runtime, *client, rest) : run_session(runtime, *client, rest);
    // Joined while the client still exists, because work on the runtime may refer to it.
    runtime.join();
  }
  curl_global_cleanup();
  return status;
}
