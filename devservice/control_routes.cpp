#include "control_routes.hpp"

#include "form.hpp"
#include "json_answer.hpp"
#include "routes_common.hpp"

namespace zenvaro::devservice {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

void bad_input(Response& response, const std::string& reason) { write_json(response, {400, {{"error", reason}}}); }

// The body as JSON; an empty body counts as {}. Writes the 400 itself when unreadable.
std::optional<json> json_body(const Request& request, Response& response) {
  if (request.body.empty()) {
    return json::object();
  }
  auto body = json::parse(request.body, nullptr, false);
  if (body.is_discarded()) {
    bad_input(response, "the body is not valid JSON");
    return std::nullopt;
  }
  return body;
}

template <class T>
void answer(Response& response, const Outcome<T>& outcome) {
  if (!outcome) {
    bad_input(response, outcome.error());
  } else {
    write_json(response, {200, outcome.value()});
  }
}

std::string_view down_name(DownMode mode) {
  switch (mode) {
    case DownMode::refuse: return "refuse";
    case DownMode::unavailable: return "503";
    case DownMode::untrusted: return "untrusted";
    case DownMode::up: break;
  }
  return "up";
}

json token_pair_json(const TokenPair& pair) {
  return {{"access_token", pair.access_token},
          {"token_type", "Bearer"},
          {"expires_in", pair.expires_in},
          {"refresh_token", pair.refresh_token},
          {"user_id", pair.user_id}};
}

void mount_switches(httplib::Server& server, Service& service, const ListenSwitch& listen_switch) {
  server.Get("/settings", [&service](const Request&, Response& response) {
    write_json(response, {200, settings_json(service.settings.get())});
  });
  const auto patch = [&service](const Request& request, Response& response) {
    if (const auto body = json_body(request, response)) {
      const auto next = service.settings.patch(*body);
      if (next) {
        write_json(response, {200, settings_json(next.value())});
      } else {
        bad_input(response, next.error());
      }
    }
  };
  server.Post("/settings", patch);
  server.Patch("/settings", patch);

  server.Get("/down", [&service](const Request&, Response& response) {
    write_json(response, {200, {{"mode", down_name(service.down_mode())}}});
  });
  server.Post("/down", [&service, listen_switch](const Request& request, Response& response) {
    const auto body = json_body(request, response);
    if (!body) {
      return;
    }
    if (!body->is_object()) {
      bad_input(response, "the body must be a JSON object");
      return;
    }
    const json mode = body->value("mode", json("refuse"));
    if (mode != "refuse" && mode != "503" && mode != "untrusted") {
      bad_input(response, "mode must be \"refuse\", \"503\" or \"untrusted\"");
      return;
    }
    const DownMode wanted =
        mode == "refuse" ? DownMode::refuse : mode == "503" ? DownMode::unavailable : DownMode::untrusted;
    service.set_down_mode(wanted);
    if (!listen_switch(wanted)) {
      write_json(response, {500, {{"error", "the service listener could not be switched"}}});
      return;
    }
    write_json(response, {200, {{"mode", down_name(wanted)}}});
  });
  server.Post("/up", [&service, listen_switch](const Request&, Response& response) {
    service.set_down_mode(DownMode::up);
    if (!listen_switch(DownMode::up)) {
      write_json(response, {500, {{"error", "the service listener could not be opened again"}}});
      return;
    }
    write_json(response, {200, {{"mode", "up"}}});
  });
  server.Post("/reset", [&service, listen_switch](const Request&, Response& response) {
    service.reset();
    if (!listen_switch(DownMode::up)) {
      write_json(response, {500, {{"error", "the service listener could not be opened again"}}});
      return;
    }
    write_json(response, {200, {{"reset", true}}});
  });
}

void mount_faults_and_log(httplib::Server& server, Service& service) {
  server.Get("/faults", [&service](const Request&, Response& response) {
    write_json(response, {200, service.faults.list()});
  });
  server.Post("/faults", [&service](const Request& request, Response& response) {
    const auto body = json_body(request, response);
    if (!body) {
      return;
    }
    // One fault or an array of them; nothing is added unless all are valid.
    const json inputs = body->is_array() ? *body : json::array({*body});
    std::vector<Fault> faults;
    for (const json& input : inputs) {
      auto fault = parse_fault(input);
      if (!fault) {
        bad_input(response, fault.error());
        return;
      }
      faults.push_back(std::move(fault).value());
    }
    for (Fault& fault : faults) {
      service.faults.add(std::move(fault));
    }
    write_json(response, {200, service.faults.list()});
  });
  server.Delete("/faults", [&service](const Request&, Response& response) {
    service.faults.clear();
    write_json(response, {200, json::array()});
  });

  server.Get("/log", [&service](const Request& request, Response& response) {
    write_json(response, {200, service.log.to_json(first_value(query_fields(request), "path"))});
  });
  server.Delete("/log", [&service](const Request&, Response& response) {
    service.log.clear();
    write_json(response, {200, json::array()});
  });
}

void mount_alerts(httplib::Server& server, Service& service) {
  server.Get("/alerts", [&service](const Request&, Response& response) {
    write_json(response, {200, service.alerts.dump()});
  });
  server.Post("/alerts", [&service](const Request& request, Response& response) {
    if (const auto body = json_body(request, response)) {
      answer(response, service.alerts.upsert(*body));
    }
  });
  server.Post("/alerts/fire", [&service](const Request& request, Response& response) {
    if (const auto body = json_body(request, response)) {
      answer(response, service.alerts.fire(*body));
    }
  });
  server.Post("/alerts/duplicate", [&service](const Request& request, Response& response) {
    if (const auto body = json_body(request, response)) {
      answer(response, service.alerts.duplicate(*body));
    }
  });
  server.Delete("/alerts", [&service](const Request& request, Response& response) {
    const auto id = first_value(query_fields(request), "id");
    if (!id) {
      service.alerts.clear();
    } else if (!service.alerts.remove(*id)) {
      bad_input(response, "no alert with id " + *id);
      return;
    }
    write_json(response, {200, service.alerts.dump()});
  });
}

void mount_release_and_tokens(httplib::Server& server, Service& service) {
  server.Get("/release", [&service](const Request&, Response& response) {
    const auto release = service.releases.current();
    write_json(response, {200, release ? release->manifest : json(nullptr)});
  });
  server.Post("/release", [&service](const Request& request, Response& response) {
    const auto body = json_body(request, response);
    if (!body) {
      return;
    }
    const auto plan = parse_release_plan(*body);
    if (!plan) {
      bad_input(response, plan.error());
      return;
    }
    answer(response, service.releases.publish(plan.value()));
  });
  server.Delete("/release", [&service](const Request&, Response& response) {
    service.releases.clear();
    write_json(response, {200, json(nullptr)});
  });

  server.Post("/tokens", [&service](const Request&, Response& response) {
    const auto lifetime = std::chrono::seconds(service.settings.get().token_lifetime_seconds);
    write_json(response, {200, token_pair_json(service.grants.issue_pair(lifetime))});
  });
  server.Post("/tokens/expire", [&service](const Request&, Response& response) {
    service.grants.expire_access_tokens();
    write_json(response, {200, {{"expired", true}}});
  });
  server.Post("/tokens/revoke", [&service](const Request&, Response& response) {
    service.grants.revoke_all();
    write_json(response, {200, {{"revoked", true}}});
  });
}

}  // namespace

void mount_control(httplib::Server& server, Service& service, ListenSwitch listen_switch) {
  server.Get("/health", [](const Request&, Response& response) { write_json(response, {200, {{"ok", true}}}); });
  mount_switches(server, service, listen_switch);
  mount_faults_and_log(server, service);
  mount_alerts(server, service);
  mount_release_and_tokens(server, service);
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& response) {
    if (response.has_header("Content-Type")) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    write_json(response, {response.status, {{"error", "no such control endpoint"}}});
    return httplib::Server::HandlerResponse::Handled;
  }));
}

}  // namespace zenvaro::devservice
