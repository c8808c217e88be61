/*
 * Remembers granted restart times oldest first, dropping lapsed ones before counting, so refusals
 * record nothing.
 */
#include "policy/restart_budget.hpp"

namespace zenvaro::policy {

bool RestartBudget::take(Clock::time_point now) {
  while (!taken_.empty() && now - taken_.front() >= period) taken_.pop_front();
  if (taken_.size() >= restarts_allowed) return false;
  taken_.push_back(now);
  return true;
}

}  // namespace zenvaro::policy
