#pragma once

#include <httplib.h>

#include "faults.hpp"
#include "service.hpp"

namespace zenvaro::devservice {

// Answers with the fault's status, headers and body, the body sent as the
// fault says: at once, trickled, stalled or chunked, and as given or as a
// gzip stream that inflates.
void write_fault_answer(Service& service, const Fault& fault, httplib::Response& response);

}  // namespace zenvaro::devservice
