/*
 * Checks the non-virtual front of Shell against two backends. A table lists each window operation
 * with its expected answers and the hook it should reach; one test runs the table without a window
 * and expects no hook call, the other runs it with a window and expects exactly one. NotingShell
 * supplies the fixed answers and the call log for both. Menu marks depend on real menu contents,
 * so the last test uses RecordingShell instead.
 */
#include "shell/shell.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/testing/recording_shell.hpp"

namespace zenvaro::shell {
namespace {

// A backend that notes every window hook it is asked to run, with its
// argument, and answers with fixed values.
class NotingShell final : public Shell {
 public:
  // Stands in for the main window: the front sees whatever has_window_impl() reads here, so a test
  // switches the missing-window rule on or off by setting it.
  bool window = false;
  // Mutable because const hooks such as user_agent_impl() are noted too.
  mutable std::vector<std::string> calls;

 private:
  RunResult run_impl(const ApplicationOptions&, ApplicationCallbacks) override { return {}; }
  void dispatch_impl(std::function<void()>) override {}
  std::optional<std::string> create_window_impl(const WindowOptions&, WindowHooks) override { return std::nullopt; }
  void show_message_impl(const MessageBox&, MessageAnswer) override {}
  bool open_external_impl(const std::string&) override { return true; }
  void show_notification_impl(const std::string&, const std::string&, std::function<void(bool)>) override {}
  std::filesystem::path data_dir_impl() const override { return {}; }
  void exit_impl(int) override {}
  void prepare_exit_impl() override {}

  // Not noted, since the front asks this before each operation and the tests expect the log to
  // hold the operation's own hook alone.
  bool has_window_impl() const override { return window; }
  // note() hands its argument back, so one text serves as both log entry and answer: the log gets
  // "user_agent(Agent/1)" and the caller gets "Agent/1".
  std::string user_agent_impl() const override { return note("user_agent", "Agent/1"); }
  void set_user_agent_impl(const std::string& agent) override { note("set_user_agent", agent); }
  std::optional<std::string> current_address_impl() const override { return note("current_address", "https://a/"); }
  void navigate_impl(const std::string& address) override { note("navigate", address); }
  void reload_impl() override { note("reload", ""); }
  void run_script_impl(const std::string& script) override { note("run_script", script); }
  void evaluate_script_impl(const std::string& script, ScriptDone done) override {
    note("evaluate_script", script);
    // Answers before returning, which lets the table's lambdas capture a local variable by
    // reference and read it straight afterwards.
    done("42");
  }
  void cookie_names_impl(const std::string& address, CookieNamesDone done) override {
    note("cookie_names", address);
    done(std::vector<std::string>{"zv_rt"});
  }
  void set_title_impl(const std::string& title) override { note("set_title", title); }
  void focus_impl() override { note("focus", ""); }
  bool is_fullscreen_impl() const override {
    note("is_fullscreen", "");
    return true;
  }
  void set_fullscreen_impl(bool on) override { note("set_fullscreen", on ? "on" : "off"); }
  bool set_menu_checked_impl(const std::string& id, bool checked) override {
    note("set_menu_checked", id + (checked ? " on" : " off"));
    // Always true, whatever the id, so the table checks only that the front passes the answer on.
    return true;
  }

  std::string note(const std::string& hook, const std::string& argument) const {
    calls.push_back(hook + "(" + argument + ")");
    return argument;
  }
};

std::string text(bool answer) { return answer ? "true" : "false"; }
std::string text(const std::optional<std::string>& answer) { return answer.value_or("nothing"); }
std::string text(const std::optional<bool>& answer) { return answer ? text(*answer) : "nothing"; }
// Each name ends in ';', so one cookie gives "zv_rt;" and an empty list gives an empty text, which
// stays distinct from the "nothing" of a missing list.
std::string text(const std::optional<std::vector<std::string>>& answer) {
  if (!answer) return "nothing";
  std::string joined;
  for (const std::string& name : *answer) joined += name + ";";
  return joined;
}

// A window operation of the front: how to call it, what it answers (as
// text) without and with a window, and the hook it reaches with a window.
struct Operation {
  // Turns the answer into text, so that operations returning bool, optional values or nothing at
  // all fit in one table.
  std::function<std::string(Shell&)> call;
  std::string without_window;
  std::string with_window;
  std::string hook;
};

// A window operation added to the front needs a row here, or neither table test covers it.
const std::vector<Operation> operations = {
    {[](Shell& s) { return text(s.user_agent()); }, "nothing", "Agent/1", "user_agent(Agent/1)"},
    {[](Shell& s) { return text(s.set_user_agent("Agent/2")); }, "false", "true", "set_user_agent(Agent/2)"},
    {[](Shell& s) { return text(s.current_address()); }, "nothing", "https://a/", "current_address(https://a/)"},
    {[](Shell& s) { return text(s.navigate("https://b/")); }, "false", "true", "navigate(https://b/)"},
    {[](Shell& s) { return text(s.reload()); }, "false", "true", "reload()"},
    {[](Shell& s) { return text(s.run_script("x()")); }, "false", "true", "run_script(x())"},
    {[](Shell& s) {
       // Differs from both expected answers, so a callback that is dropped fails the test with and
       // without a window.
       std::string answer = "not called back";
       s.evaluate_script("1", [&](std::optional<std::string> json) { answer = text(json); });
       return answer;
     },
     "nothing", "42", "evaluate_script(1)"},
    {[](Shell& s) {
       std::string answer = "not called back";
       s.cookie_names("https://c/", [&](std::optional<std::vector<std::string>> names) { answer = text(names); });
       return answer;
     },
     "nothing", "zv_rt;", "cookie_names(https://c/)"},
    {[](Shell& s) { return text(s.set_title("T")); }, "false", "true", "set_title(T)"},
    {[](Shell& s) {
       // focus() reports nothing, so the "-" is the same in both states and only the call log
       // tells them apart.
       s.focus();
       return std::string("-");
     },
     "-", "-", "focus()"},
    {[](Shell& s) { return text(s.is_fullscreen()); }, "nothing", "true", "is_fullscreen()"},
    {[](Shell& s) { return text(s.set_fullscreen(true)); }, "false", "true", "set_fullscreen(on)"},
    {[](Shell& s) { return text(s.set_menu_checked("alerts-toggle", true)); }, "false", "true",
     "set_menu_checked(alerts-toggle on)"},
};

TEST(ShellFront, WithoutAWindowNoOperationReachesTheBackend) {
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.hook);
    // A new backend for each row, so the log compared below holds this operation's calls alone.
    NotingShell shell;
    EXPECT_FALSE(shell.has_window());
    EXPECT_EQ(operation.call(shell), operation.without_window);
    EXPECT_EQ(shell.calls, std::vector<std::string>{});
  }
}

TEST(ShellFront, WithAWindowEachOperationForwardsToItsHook) {
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.hook);
    NotingShell shell;
    shell.window = true;
    EXPECT_TRUE(shell.has_window());
    EXPECT_EQ(operation.call(shell), operation.with_window);
    // Comparing the whole list also catches a hook that is called twice or a second hook called
    // along the way.
    EXPECT_EQ(shell.calls, std::vector<std::string>{operation.hook});
  }
}

// The first item with the id decides: a plain item is left alone even when
// a check item with the same id follows it.
TEST(ShellFront, MenuMarksGoToTheFirstItemWithTheIdWhenItIsACheckItem) {
  testing::RecordingShell shell;
  WindowOptions options;
  // The id "twice" is on a plain item in the first menu and on a check item in the second, so a
  // search that skipped plain items would wrongly mark "Later".
  options.menu = {{"&File", {MenuItem{MenuItem::Kind::item, "Plain", "twice", {}, false}}},
                  {"&View",
                   {MenuItem{MenuItem::Kind::check, "Later", "twice", {}, false},
                    MenuItem{MenuItem::Kind::check, "Mark", "mark", {}, false}}}};
  // Without a window the front would answer false to every mark below. The assertion stops the
  // test here because the later lines index into the stored menu.
  ASSERT_EQ(shell.create_window(options, {}), std::nullopt);

  EXPECT_TRUE(shell.set_menu_checked("mark", true));
  EXPECT_FALSE(shell.set_menu_checked("twice", true));
  EXPECT_FALSE(shell.set_menu_checked("missing", true));
  // A reference, not a copy, so the last check sees the mark being cleared again.
  const MenuBar& menu = shell.window_options.menu;
  EXPECT_TRUE(menu[1].items[1].checked);
  EXPECT_FALSE(menu[0].items[0].checked) << "a plain item has no mark";
  EXPECT_FALSE(menu[1].items[0].checked) << "only the first item with the id counts";
  // True again although the mark is now off: the answer says whether the item could be set, not
  // its state.
  EXPECT_TRUE(shell.set_menu_checked("mark", false));
  EXPECT_FALSE(menu[1].items[1].checked);
}

}  // namespace
}  // namespace zenvaro::shell
