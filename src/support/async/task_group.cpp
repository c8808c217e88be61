/*
 * Keeps a list of running tasks, each with its strand and cancellation signal, so that they can be
 * cancelled and waited for together. Spawning lists a task, its completion reports a failure and
 * unlists it, and stopping blocks until the list is empty. The completion handlers share ownership
 * of the state, and its mutex guards the list and the stopping flag.
 */
#include "support/async/task_group.hpp"

#include <cstdio>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "support/exception_text.hpp"

namespace zenvaro::async {

namespace {

// Needs a non-null `failure`; the caller tests that first.
bool is_cancellation(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const boost::system::system_error& error) {
    return error.code() == net::error::operation_aborted;
  } catch (...) {
    return false;
  }
}

}  // namespace

TaskFailureReporter report_to_stderr(std::string what) {
  return [what = std::move(what)](std::exception_ptr failure) {
    std::fprintf(stderr, "Zenvaro: %s failed: %s\n", what.c_str(), exception_text(failure).c_str());
  };
}

TaskGroup::TaskGroup(net::any_io_executor executor, TaskFailureReporter report)
    : executor_(std::move(executor)), state_(std::make_shared<State>(std::move(report))) {}

TaskGroup::~TaskGroup() { stop(); }

bool TaskGroup::spawn(net::awaitable<void> task) {
  auto strand = net::make_strand(executor_);
  auto cancel = std::make_shared<net::cancellation_signal>();
  // Held while the task starts: stop() cannot emit before its slot is
  // bound, and the completion cannot remove the task before it is listed.
  const std::lock_guard lock(state_->mutex);
  if (state_->stopping) return false;
  // Ids only count up, so a completion erases its own entry and no other.
  const std::uint64_t id = state_->started++;
  std::shared_ptr<State> state = state_;
  // Holding `cancel` here keeps the signal alive as long as the handler bound to its slot.
  auto ended = [state, id, cancel](std::exception_ptr failure) { task_ended(state, id, failure); };
  net::co_spawn(strand, std::move(task), net::bind_cancellation_slot(cancel->slot(), std::move(ended)));
  state_->tasks.emplace(id, Task{std::move(strand), std::move(cancel)});
  return true;
}

void TaskGroup::task_ended(const std::shared_ptr<State>& state, std::uint64_t id, std::exception_ptr failure) {
  bool stopping = false;
  {
    const std::lock_guard lock(state->mutex);
    stopping = state->stopping;
  }
  // Reported without the lock but before the erase, so stop() cannot return while a report is
  // running. An abort is silent only during a stop; at other times it is reported like any
  // failure.
  if (failure && !(stopping && is_cancellation(failure)) && state->report) state->report(failure);
  const std::lock_guard lock(state->mutex);
  state->tasks.erase(id);
  if (state->tasks.empty()) state->ended.notify_all();
}

// Must not be called from one of the group's own tasks: that task stays listed until it ends, so
// the wait would never finish.
void TaskGroup::stop() {
  std::unique_lock lock(state_->mutex);
  if (!state_->stopping) {
    state_->stopping = true;
    // A signal is emitted on its task's strand, never beside the task.
    for (const auto& [id, task] : state_->tasks) {
      // The copied pointer keeps the signal valid if the task ends before this handler runs.
      net::post(task.strand, [cancel = task.cancel] { cancel->emit(net::cancellation_type::terminal); });
    }
  }
  // Later calls send no signals but still wait here.
  state_->ended.wait(lock, [this] { return state_->tasks.empty(); });
}

std::size_t TaskGroup::running() const {
  const std::lock_guard lock(state_->mutex);
  return state_->tasks.size();
}

}  // namespace zenvaro::async
