/*
 * Carries out the self-check as one coroutine: it drives the page through the shell, then judges
 * what the page answers and what the recorder has noted. Scripts reach the shell through dispatch
 * or the main-thread helpers, and waits are timer sleeps. The checks share one page and build on
 * each other, so their order matters: /signin must be loaded before its probe and before the
 * cancelled navigations, which are expected to leave it in place. Results gather in checks_, and
 * the report is written before the exit status is returned.
 */
#include "self_check/self_check_runner.hpp"

#include <chrono>
#include <fstream>

#include "config/config.hpp"
#include "self_check/plain_http_get.hpp"
#include "self_check/probe_scripts.hpp"
#include "self_check/self_check_steps.hpp"
#include "state/main_thread.hpp"
#include "support/async/completion.hpp"
#include "support/async/first_of.hpp"
#include "support/json/write.hpp"
#include "window/main_window_ops.hpp"

namespace zenvaro::self_check {

namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using nlohmann::json;

// Upper bounds rather than delays: a page wait ends at the first look that finds the load.
constexpr auto first_page_wait = 60s;
constexpr auto page_wait = 30s;
constexpr auto answer_wait = 10s;
constexpr auto providers_limit = 20s;

// Outside addresses the navigation checks try: they are only recorded.
constexpr char outside_address[] = "https://example.com/elsewhere";
constexpr char google_sign_in_host[] = "accounts.google.com";
constexpr char checkout_host[] = "checkout.stripe.com";

// Holds the state and the recorder by reference, so both must outlive the run, including each
// suspension.
class Runner {
 public:
  Runner(AppState& state, SelfCheckState& recorder, std::shared_ptr<session::CurlEngine> http,
         SelfCheckSettings settings)
      : state_(state), recorder_(recorder), http_(std::move(http)), settings_(std::move(settings)) {}

  net::awaitable<int> run();

 private:
  net::awaitable<json> eval_json(std::string script);
  void run_script(const std::string& script);
  net::awaitable<std::optional<std::string>> wait_for_load(std::string path, std::size_t since,
                                                           std::chrono::seconds limit);
  std::size_t loaded_count() const { return recorder_.loaded_addresses().size(); }
  std::optional<json> decision(const std::string& kind, const std::string& prefix) const {
    return latest_decision(recorder_.events(), kind, prefix);
  }
  void add_check(std::string name, bool pass, json detail) {
    checks_.push_back(CheckRecord{std::move(name), pass, std::move(detail)});
  }
  // Sends the page to `address`, then passes when the newest navigation
  // decision for `prefix` is of `kind`.
  net::awaitable<void> navigation_check(std::string label, std::string address, std::string prefix,
                                        const char* kind);
  void write_report();

  AppState& state_;
  SelfCheckState& recorder_;
  std::shared_ptr<session::CurlEngine> http_;
  const SelfCheckSettings settings_;
  std::vector<CheckRecord> checks_;
};

json or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(); }
json or_null(const std::optional<json>& value) { return value ? *value : json(); }

// A member of a probe answer, or null when the answer is no object or lacks it.
json member(const json& probe, const char* name) {
  // contains() must come first: operator[] on a const object has undefined behaviour for a missing
  // key.
  return probe.is_object() && probe.contains(name) ? probe[name] : json();
}

// Fits only the kinds recorded as objects, such as {"external": address}; a bare string like
// "block" answers false.
bool decision_has(const std::optional<json>& value, const char* kind) {
  return value && value->is_object() && value->contains(kind);
}

// Wraps the shell's callback in a Completion so that the coroutine can wait for it. When
// ask_main_thread yields nothing, the result is the error object from read_script_answer, in which
// member() finds none of the probe's fields.
net::awaitable<json> Runner::eval_json(std::string script) {
  std::function<void(async::Completion<std::string>)> evaluate = [&shell = state_.shell,
                                                                  script](async::Completion<std::string> done) {
    shell.evaluate_script(script, [done](std::optional<std::string> result) {
      // A script that threw answers null, as the web view reports it.
      done.complete(result.value_or("null"));
    });
  };
  auto evaluating = ask_main_thread<std::string>(state_.shell, std::move(evaluate), answer_wait);
  const std::optional<std::string> answer = co_await std::move(evaluating);
  co_return read_script_answer(answer);
}

void Runner::run_script(const std::string& script) {
  // The script is copied into the closure, since the caller's string may be gone when it runs.
  state_.shell.dispatch([&shell = state_.shell, script] { shell.run_script(script); });
}

// `since` is an index into the recorder's list, which only grows, so earlier loads of the same
// path are skipped.
net::awaitable<std::optional<std::string>> Runner::wait_for_load(std::string path, std::size_t since,
                                                                 std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Looking before testing the deadline gives even a zero limit one look.
    if (auto found = find_load(recorder_.loaded_addresses(), path, since)) co_return found;
    if (std::chrono::steady_clock::now() >= deadline) co_return std::nullopt;
    co_await async::sleep_for(settings_.load_poll_interval);
  }
}

net::awaitable<int> Runner::run() {
  const std::string origin = config::service_origin();
  const std::string host(config::service_host);

  const auto home = co_await wait_for_load("/", 0, first_page_wait);
  add_check("launcher opens https://" + host + "/", home.has_value(), or_null(home));

  // A failed step does not stop the run; later checks go on and record their own results.
  const json home_probe = co_await eval_json(page_probe_script());
  const json title = member(home_probe, "title");
  add_check("home page renders (title)",
            title.is_string() && title.get<std::string>().find("Zenvaro") != std::string::npos, home_probe);

  const json ua = member(home_probe, "ua");
  const std::string ua_text = ua.is_string() ? ua.get<std::string>() : "";
  add_check("the site sees " + config::user_agent_token() + " in the user agent",
            ua_text.find(config::user_agent_marker) != std::string::npos, ua_text);

  // The count is taken before navigating: taken after, a fast load could already lie below it and
  // the wait would run out.
  std::size_t since = loaded_count();
  window::navigate_window(state_, *url::parse(origin + "/signin"));
  const auto signin = co_await wait_for_load("/signin", since, page_wait);
  add_check("/signin loads in the window", signin.has_value(), or_null(signin));

  const json signin_probe = co_await eval_json(page_probe_script());
  std::string providers_address = settings_.providers_address;
  const std::optional<std::string> providers_body =
      co_await plain_http_get(http_, std::move(providers_address), providers_limit);
  json providers;
  if (providers_body) {
    providers = json::parse(*providers_body, nullptr, false);
    // A discarded value cannot be written as valid JSON, so unreadable text is reported as null,
    // the same as no body.
    if (providers.is_discarded()) providers = nullptr;
  }
  // Comparing with true makes a missing or null member count as false without throwing.
  const bool form_present = member(signin_probe, "email") == true && member(signin_probe, "password") == true;
  const bool email_open = member(providers, "email") == true;
  // The form must be there exactly when the server says email is open; a form with no provider
  // list to back it fails too.
  add_check(email_open ? "/signin shows the site's email + password form"
                       : "/signin: email sign-in not open on this server (form correctly absent)",
            form_present == email_open, {{"form", form_present}, {"page", signin_probe}, {"providers", providers}});

  const json provider_links = member(signin_probe, "providers");
  // Passes by default and is put to the test only when the provider answer has "web" set to true;
  // then one link with provider=apple is enough.
  bool apple_offered = true;
  if (member(providers, "web") == true) {
    apple_offered = false;
    if (provider_links.is_array()) {
      for (const json& link : provider_links) {
        if (link.is_string() && link.get<std::string>().find("provider=apple") != std::string::npos) apple_offered = true;
      }
    }
  }
  add_check("/signin offers Apple when the server has it open (as a /auth/login link)", apple_offered, provider_links);

  const json cookies = member(signin_probe, "cookies");
  add_check("cookies are enabled", cookies == true, cookies);

  // Passed as a literal true: this entry only brings the two values into the report.
  add_check("Web Push reported (WebView2: absent on Windows)", true,
            {{"PushManager", member(signin_probe, "push")}, {"serviceWorker", member(signin_probe, "serviceWorker")}});

  // No load is expected to follow, so there is nothing to poll for; after a fixed pause the newest
  // decision is read. The escaped %2Fcollection must come back as /collection.
  run_script("location.href = '/auth/login?provider=apple&return_to=%2Fcollection'");
  co_await async::sleep_for(settings_.settle_after_script);
  const auto apple = decision("navigation", origin + "/auth/login");
  // decision_has comes first, as it proves that `apple` holds an object with this member before it
  // is dereferenced.
  const bool apple_ok = decision_has(apple, "browser-sign-in") &&
                        (*apple)["browser-sign-in"].value("provider", json()) == "apple" &&
                        (*apple)["browser-sign-in"].value("return_to", json()) == "/collection";
  add_check("Apple button -> browser sign-in (not in the window)", apple_ok, or_null(apple));

  co_await navigation_check("other sites -> default browser", outside_address, outside_address, "external");
  const std::string google = std::string("https://") + google_sign_in_host;
  // The prefix ends in a slash so that a longer host name beginning with the same text does not
  // match.
  co_await navigation_check("Google's sign-in page never loads in the window",
                            google + "/o/oauth2/v2/auth?client_id=x", google + "/", "provider-page");
  const std::string checkout = std::string("https://") + checkout_host;
  co_await navigation_check("Stripe Checkout -> default browser", checkout + "/c/pay/cs_test_smoke",
                            checkout + "/", "checkout");

  // Here no decision is looked up: what counts is the page's address afterwards, still /signin
  // after all the cancelled attempts above.
  run_script("location.href = 'file:///etc/hosts'");
  co_await async::sleep_for(settings_.settle_after_file);
  auto read_address = [&shell = state_.shell] { return shell.current_address().value_or(""); };
  const std::optional<std::string> read = co_await on_main_thread(state_.shell, std::move(read_address));
  // No answer and no address both become empty text, which fails the check.
  const std::string current = read.value_or("");
  add_check("cancelled navigations leave the page where it was", current.starts_with(origin + "/signin"), current);

  since = loaded_count();
  run_script("window.open('/about', '_blank')");
  const auto about = co_await wait_for_load("/about", since, page_wait);
  // The load alone decides this check; the new-window decision is only recorded in the detail.
  add_check("window.open on the site navigates this window", about.has_value(),
            {{"loaded", or_null(about)}, {"decision", or_null(decision("new-window", origin + "/about"))}});

  since = loaded_count();
  run_script("location.href = 'zenvaro://sets'");
  const auto sets = co_await wait_for_load("/sets", since, page_wait);
  add_check("zenvaro://sets opens /sets", sets.has_value(), or_null(sets));

  // The direct answer is dropped, since the outcome lands in a page global once the call settles;
  // the page must not be reloaded between the two scripts.
  static_cast<void>(co_await eval_json(bridge_probe_script()));
  co_await async::sleep_for(settings_.settle_after_bridge);
  const json readback = co_await eval_json(bridge_readback_script);
  const std::string ipc = readback.is_string() ? readback.get<std::string>() : "";
  // A leftover 'pending' or a lost global, read as "undefined", fails just as 'ALLOWED' does.
  add_check("remote page cannot call app commands (IPC denied)", ipc == "absent" || ipc.starts_with("denied"), ipc);

  write_report();
  co_return all_passed(checks_) ? 0 : 1;
}

net::awaitable<void> Runner::navigation_check(std::string label, std::string address, std::string prefix,
                                              const char* kind) {
  run_script(set_location_script(address));
  co_await async::sleep_for(settings_.settle_after_script);
  const auto seen = decision("navigation", prefix);
  add_check(std::move(label), decision_has(seen, kind), or_null(seen));
}

void Runner::write_report() {
  const std::string text = zenvaro::json::write_sorted_pretty_json(make_report(checks_, recorder_.events()));
  // Binary mode keeps the line ends as written, and an earlier report at the path is replaced.
  std::ofstream out(recorder_.report_path(), std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

net::awaitable<void> run_self_check(AppState& state, SelfCheckState& recorder,
                                    std::shared_ptr<session::CurlEngine> http, SelfCheckSettings settings) {
  auto window_exists = [&state] { return state.shell.has_window(); };
  const std::optional<bool> has_window = co_await on_main_thread(state.shell, std::move(window_exists));
  // No answer from the main thread is treated as no window; in both cases the run ends without a
  // report or an exit request.
  if (!has_window.value_or(false)) co_return;
  Runner runner(state, recorder, std::move(http), std::move(settings));
  const int status = co_await runner.run();
  auto exit_with_status = [&state, status] { state.shell.exit(status); };
  co_await on_main_thread(state.shell, std::move(exit_with_status));
}

}  // namespace zenvaro::self_check
