/*
 * Serves the site's HTML pages, the sign-in and sign-out routes, a CSV export and the outbound
 * market links. Handlers build a frame from the request and pass it to a page function. Both ways
 * of signing in end in the same helper, which starts a session, sets its cookie and redirects.
 * Settings are read on each request, so a changed switch takes effect at once.
 */
#include "site_routes.hpp"

#include <functional>

#include "catalogue.hpp"
#include "encoding.hpp"
#include "pages.hpp"
#include "routes_common.hpp"
#include "web_paths.hpp"

namespace zenvaro::devservice {
namespace {

using httplib::Request;
using httplib::Response;

// The match is exact, so a missing provider and "Apple" are both refused.
bool is_provider(const std::optional<std::string>& provider) {
  return provider && (*provider == "apple" || *provider == "google");
}

// Every sign-in is for the one development user. The return path is checked here, so callers may
// pass the form's value as it came; the 303 makes the browser fetch the next page with GET.
void sign_in_and_return(Service& service, Response& response, const std::string& return_to) {
  const std::string session = service.web.start_session(std::string(dev_user_id));
  response.set_header("Set-Cookie", session_cookie_set(session));
  redirect(response, 303, safe_return_path(return_to));
}

// Works without a session too: the cookie is cleared and the visitor is sent home either way.
void sign_out(Service& service, const Request& request, Response& response) {
  if (const auto session = session_of(request)) {
    service.web.end_session(*session);
  }
  response.set_header("Set-Cookie", session_cookie_clear());
  redirect(response, 303, "/");
}

// Reads the settings once, so both switches on the page come from the same moment. The error
// starts out empty and is filled in only after a failed attempt.
SigninView signin_view(const Service& service, std::string return_to) {
  const Settings settings = service.settings.get();
  return {settings.email_signin, settings.web_providers, safe_return_path(return_to), service.config().dev_email,
          std::nullopt};
}

void mount_signin(Router& router, Service& service) {
  router.get("/signin", [&service](const Request& request, Response& response) {
    const auto return_to = first_value(query_fields(request), "return_to").value_or("/");
    write_html(response, 200, signin_page(frame_for(service, request), signin_view(service, return_to)));
  });

  router.post("/signin", [&service](const Request& request, Response& response) {
    // A body that can't be read as a form is treated as an empty one.
    const FormFields form = form_body(request).value_or(FormFields{});
    SigninView view = signin_view(service, first_value(form, "return_to").value_or("/"));
    const PageFrame frame = frame_for(service, request);
    // Checked before the credentials, so even the right password gets 403 while email sign-in is
    // closed.
    if (!view.email_open) {
      write_html(response, 403, message_page(frame, "Sign in", "Email sign-in isn't open on this server."));
      return;
    }
    const std::string email = first_value(form, "email").value_or("");
    const std::string password = first_value(form, "password").value_or("");
    std::string email_lower = email;
    for (char& c : email_lower) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool email_ok = email_lower == service.config().dev_email;
    const bool password_ok = constant_time_equal(password, service.config().dev_password);
    if (!email_ok || !password_ok) {
      // One message covers both mistakes, so it doesn't tell which field was wrong. The view still
      // holds the return path, so a second try ends up at the same place.
      view.error = "That email and password don't match.";
      write_html(response, 401, signin_page(frame, view));
      return;
    }
    sign_in_and_return(service, response, view.return_to);
  });

  router.get("/auth/login", [&service](const Request& request, Response& response) {
    const FormFields query = query_fields(request);
    const std::string return_to = safe_return_path(first_value(query, "return_to").value_or("/"));
    const auto provider = first_value(query, "provider");
    if (!service.settings.get().web_providers) {
      write_html(response, 403,
                 message_page(frame_for(service, request), "Sign in",
                              "Sign-in with Apple or Google isn't open on this server."));
    } else if (!is_provider(provider)) {
      // An unknown provider leads back to the sign-in page with the return path kept, so the
      // visitor can choose again.
      redirect(response, 303, with_return_to("/signin", return_to));
    } else {
      write_html(response, 200, provider_page(frame_for(service, request), *provider, return_to));
    }
  });

  router.post("/auth/login", [&service](const Request& request, Response& response) {
    const FormFields form = form_body(request).value_or(FormFields{});
    // The switch is checked again here, because it may have changed since the provider page was
    // shown, and a post can also arrive without that page.
    if (!service.settings.get().web_providers || !is_provider(first_value(form, "provider"))) {
      write_html(response, 403,
                 message_page(frame_for(service, request), "Sign in",
                              "Sign-in with Apple or Google isn't open on this server."));
      return;
    }
    sign_in_and_return(service, response, first_value(form, "return_to").value_or("/"));
  });

  // A plain link signs out too, so the site's "Sign out" link works in any browser.
  router.get("/auth/logout", [&service](const Request& request, Response& response) {
    sign_out(service, request, response);
  });
  router.post("/auth/logout", [&service](const Request& request, Response& response) {
    sign_out(service, request, response);
  });
}

}  // namespace

void mount_site_pages(Router& router, Service& service) {
  using Render = std::function<std::string(const PageFrame&)>;
  // Pages that need nothing but the frame. Those that also need a query, a card or the alerts have
  // their own handlers below.
  const std::pair<const char*, Render> simple_pages[] = {
      {"/", home_page},
      {"/sets", sets_page},
      {"/collection", collection_page},
      {"/collection/watchlist", watchlist_page},
      {"/account", account_page},
      {"/about", about_page},
      {"/privacy", privacy_page},
      {"/terms", terms_page},
  };
  for (const auto& [path, render] : simple_pages) {
    // The page function is captured by value because the table is local and gone by the time a
    // request arrives. The service is captured by reference and must outlive the router's
    // handlers.
    router.get(path, [&service, render](const Request& request, Response& response) {
      write_html(response, 200, render(frame_for(service, request)));
    });
  }

  router.get("/search", [&service](const Request& request, Response& response) {
    // Without a q parameter the page is rendered for an empty search.
    const auto query = first_value(query_fields(request), "q").value_or("");
    write_html(response, 200, search_page(frame_for(service, request), query));
  });

  router.get("/collection/alerts", [&service](const Request& request, Response& response) {
    write_html(response, 200, alerts_page(frame_for(service, request), service.alerts.list()));
  });

  // Captures a single path segment: "/cards/at-7" gives "at-7", while a further slash doesn't
  // match.
  router.get(R"(/cards/([^/]+))", [&service](const Request& request, Response& response) {
    const Card* card = find_card(request.matches[1].str());
    if (card == nullptr) {
      write_html(response, 404,
                 message_page(frame_for(service, request), "Card not found", "There is no card with that number."));
      return;
    }
    write_html(response, 200, card_page(frame_for(service, request), *card));
  });

  // An export that the site sends as an attachment from an ordinary page
  // path, outside the download paths that the client hands to the browser.
  router.get("/collection/export.csv", [](const Request&, Response& response) {
    std::string csv = "id,name,set,number,price\r\n";
    for (const Card& card : all_cards()) {
      csv.append(card.id).append(",").append(card.name).append(",").append(card.set_name).append(",");
      // Prices are whole cents, split without floating point: 4005 gives "40", then ".", then "0"
      // because the remainder 5 is below 10, then "5", so "40.05".
      csv.append(card.number).append(",").append(std::to_string(card.price_cents / 100)).append(".");
      csv.append(card.price_cents % 100 < 10 ? "0" : "").append(std::to_string(card.price_cents % 100)).append("\r\n");
    }
    // This header makes the browser save the answer as a file instead of showing it.
    response.set_header("Content-Disposition", "attachment; filename=\"collection.csv\"");
    response.set_content(csv, "text/csv; charset=utf-8");
  });

  // Outbound links go through the site so it can count them.
  router.get(R"(/v1/out/market/([A-Za-z0-9-]+))", [](const Request& request, Response& response) {
    // The pattern lets only letters, digits and hyphens through, so the captured part can't add a
    // path segment or a query to the target.
    redirect(response, 302, "https://market.example.com/cards/" + request.matches[1].str());
  });

  mount_signin(router, service);
}

}  // namespace zenvaro::devservice
