/*
 * Turns the command line into an Options value or a one-line reason for refusing it. parse_options
 * works in two passes: it first gathers name and value pairs, rejecting unknown and repeated
 * names, and then checks and converts them, with parse_endpoint handling each address and port.
 * The first problem found ends the parse, so a caller sees one error at a time and never a
 * half-filled result.
 */
#include "options.hpp"

#include <algorithm>
#include <iterator>
#include <map>

#include "accounts.hpp"

namespace zenvaro::devservice {
namespace {

bool is_host_name(std::string_view host) {
  // 253 characters is the longest a DNS name can be in text form. The empty test has to come
  // first, because front() and back() need at least one character.
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-' || host.back() == '.' ||
      host.back() == '-') {
    return false;
  }
  for (const char c : host) {
    // Upper-case letters are refused rather than folded, so the stored host is already in one
    // spelling.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) {
      return false;
    }
  }
  return true;
}

bool is_loopback(std::string_view address) {
  return address == "localhost" || address == "::1" || address.starts_with("127.");
}

}  // namespace

Outcome<Endpoint> parse_endpoint(std::string_view text) {
  Endpoint endpoint;
  std::string_view port_text;
  if (text.starts_with("[")) {
    const auto close = text.find("]:");
    if (close == std::string_view::npos) {
      return fail("\"" + std::string(text) + "\" is not [address]:port");
    }
    // The brackets are dropped from the stored address. For "[::1]:8443" close is 4, so the
    // address is the 3 characters from index 1, "::1", and the port text starts at index 6.
    endpoint.address = std::string(text.substr(1, close - 1));
    port_text = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    // The first and last colon must be the same one. A bare "::1:443" is refused because it
    // doesn't show where the address ends; IPv6 needs the bracketed form.
    if (colon == std::string_view::npos || text.find(':') != colon) {
      return fail("\"" + std::string(text) + "\" is not address:port");
    }
    endpoint.address = std::string(text.substr(0, colon));
    port_text = text.substr(colon + 1);
  }
  // The limit of five digits also keeps the sum below within 99999, so the int can't overflow.
  if (endpoint.address.empty() || port_text.empty() || port_text.size() > 5) {
    return fail("\"" + std::string(text) + "\" is not address:port");
  }
  int port = 0;
  for (const char c : port_text) {
    if (c < '0' || c > '9') {
      return fail("\"" + std::string(port_text) + "\" is not a port number");
    }
    port = port * 10 + (c - '0');
  }
  // Catches 65536 to 99999, which still fit in five digits. Port 0 is accepted.
  if (port > 65535) {
    return fail("\"" + std::string(port_text) + "\" is not a port number");
  }
  endpoint.port = port;
  return endpoint;
}

Outcome<Options> parse_options(const std::vector<std::string>& args) {
  std::map<std::string, std::string> values;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      return fail("unexpected argument \"" + arg + "\"");
    }
    std::string name;
    std::string value;
    // Splits at the first "=", so a value may contain more of them. "--host=a.test" has eq at 6,
    // which gives the 4-character name "host" and the value "a.test".
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(2, eq - 2);
      value = arg.substr(eq + 1);
    } else {
      if (i + 1 >= args.size()) {
        return fail(arg + " needs a value");
      }
      name = arg.substr(2);
      // Moving i forward consumes the value, so the loop doesn't read it again as an option.
      value = args[++i];
    }
    // A new option needs its name here as well as a step below that stores it, or it is refused as
    // unknown.
    static const char* const known[] = {"host",      "cert",         "key",          "https",
                                        "control",   "minisign-key", "state-dir",    "dev-password",
                                        "frame-https", "untrusted-cert", "untrusted-key"};
    if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
      return fail("unknown option --" + name);
    }
    // emplace leaves an existing entry alone and reports false, so a repeat is an error and not a
    // silent override.
    if (!values.emplace(name, value).second) {
      return fail("--" + name + " is given twice");
    }
  }
  // Once this loop has passed, reading these four with operator[] finds an existing entry and
  // can't insert an empty one.
  for (const char* required : {"host", "cert", "key", "control"}) {
    if (!values.contains(required)) {
      return fail(std::string("--") + required + " is required");
    }
  }

  Options options;
  options.host = values["host"];
  if (!is_host_name(options.host)) {
    return fail("--host must be a lower-case host name, not \"" + options.host + "\"");
  }
  options.cert = values["cert"];
  options.key = values["key"];
  if (values.contains("https")) {
    auto https = parse_endpoint(values["https"]);
    if (!https) {
      return fail("--https: " + https.error());
    }
    options.https = https.value();
  }
  auto control = parse_endpoint(values["control"]);
  if (!control) {
    return fail("--control: " + control.error());
  }
  // Compares the parsed address, with the brackets already gone, so "[::1]:9000" is matched as
  // "::1".
  if (!is_loopback(control.value().address)) {
    return fail("--control must be a loopback address; it has no authentication");
  }
  options.control = control.value();
  if (values.contains("frame-https")) {
    auto frame_https = parse_endpoint(values["frame-https"]);
    if (!frame_https) {
      return fail("--frame-https: " + frame_https.error());
    }
    options.frame_https = frame_https.value();
  }
  // Unequal means exactly one of the two was given. After this test, the presence of the
  // certificate implies the key.
  if (values.contains("untrusted-cert") != values.contains("untrusted-key")) {
    return fail("--untrusted-cert and --untrusted-key go together");
  }
  if (values.contains("untrusted-cert")) {
    options.untrusted_cert = values["untrusted-cert"];
    options.untrusted_key = values["untrusted-key"];
  }
  if (values.contains("minisign-key")) {
    options.minisign_key = values["minisign-key"];
  }
  if (values.contains("state-dir")) {
    options.state_dir = values["state-dir"];
  }
  // The default applies only when the option is absent; an explicitly empty value reaches the
  // check below and is refused.
  options.dev_password = values.contains("dev-password") ? values["dev-password"] : std::string(dev_password_default);
  if (options.dev_password.empty()) {
    return fail("--dev-password must not be empty");
  }
  return options;
}

std::string usage_text() {
  return "usage: zenvaro-devservice --host <host> --cert <cert.pem> --key <key.pem> --control <addr:port>\n"
         "                          [--https <addr:port>] [--minisign-key <file>] [--state-dir <dir>]\n"
         "                          [--frame-https <addr:port>] [--untrusted-cert <cert.pem> --untrusted-key <key.pem>]\n"
         "                          [--dev-password <password>]\n";
}

}  // namespace zenvaro::devservice
