/*
 * Builds the HTML of each page as a string, from the card catalogue, the frame and the arguments
 * alone, without touching the request or the response. A page function assembles its main content,
 * often with the table and form helpers, and hands it to render_page for the surrounding layout.
 * Pages about a user's own data first look at frame.signed_in_email and return a sign-in prompt
 * when it is empty. Since render_page inserts the content as it stands, each function here has to
 * escape variable text itself.
 */
#include "pages.hpp"

#include "encoding.hpp"
#include "web_paths.hpp"

namespace zenvaro::devservice {
namespace {

constexpr std::string_view checkout_address = "https://checkout.stripe.com/c/pay/cs_test_zenvaro_devservice";

// The name and set name are escaped; the id and rarity go in as they are, so catalogue entries
// must keep those two free of HTML special characters.
std::string card_row(const Card& card) {
  return "<tr><td><a href=\"/cards/" + std::string(card.id) + "\">" + html_escape(card.name) + "</a></td><td>" +
         html_escape(card.set_name) + "</td><td>" + std::string(card.rarity) + "</td><td>" +
         format_price(card.price_cents) + "</td></tr>";
}

// Dereferences each pointer without a test, so the list must hold no nulls. An empty list gives a
// table with just its heading row.
std::string card_table(const std::vector<const Card*>& cards) {
  std::string html = "<table><tr><th>Card</th><th>Set</th><th>Rarity</th><th>Market price</th></tr>";
  for (const Card* card : cards) {
    html += card_row(*card);
  }
  return html + "</table>";
}

// Collects addresses and not copies, so the result is usable only while the catalogue's cards stay
// where they are.
std::vector<const Card*> every_card() {
  std::vector<const Card*> cards;
  for (const Card& card : all_cards()) {
    cards.push_back(&card);
  }
  return cards;
}

// The title and the description go into the body unescaped, so callers must pass fixed text or
// HTML. The button carries frame.path, which lets the visitor return to the page that asked for
// sign-in.
std::string signin_prompt(const PageFrame& frame, std::string_view title, std::string_view what) {
  return render_page(frame, title,
                     "<h1>" + std::string(title) + "</h1><p>Sign in to see " + std::string(what) + ".</p><p><a class=\"button\" href=\"" +
                         html_escape(with_return_to("/signin", frame.path)) + "\">Sign in</a></p>");
}

// Puts the query back into the box, escaped because it sits inside a quoted attribute. The GET
// method keeps the search in the address, so a result page can be reloaded or bookmarked.
std::string search_form(std::string_view query) {
  return "<form action=\"/search\" method=\"get\"><input type=\"search\" name=\"q\" value=\"" + html_escape(query) +
         "\" placeholder=\"Card or set name\" aria-label=\"Search cards\"> <button>Search</button></form>";
}

// Only the exact text "apple" gets the first label; any other value gets the second. A further
// provider needs a case of its own here.
std::string provider_label(std::string_view provider) { return provider == "apple" ? "Apple" : "Google"; }

}  // namespace

std::string home_page(const PageFrame& frame) {
  return render_page(frame, "Card price guide",
                     "<h1>The " + html_escape(frame.host) + " price guide</h1>"
                     "<p class=\"muted\">Market prices for every card, updated through the day.</p>" +
                         search_form("") + "<h2>Trending cards</h2>" + card_table(every_card()));
}

std::string search_page(const PageFrame& frame, std::string_view query) {
  std::string main = "<h1>Search</h1>" + search_form(query);
  // An empty query shows the form alone, which keeps "nothing asked yet" apart from "nothing
  // found".
  if (!query.empty()) {
    const auto found = search_cards(query);
    main += found.empty() ? "<p>No cards match “" + html_escape(query) + "”.</p>" : card_table(found);
  }
  return render_page(frame, "Search", main);
}

std::string sets_page(const PageFrame& frame) {
  std::string main = "<h1>Sets</h1>";
  for (const CardSet& set : all_sets()) {
    main += "<h2>" + html_escape(set.name) + " <span class=\"muted\">(" + std::string(set.code) + ", released " +
            std::string(set.released) + ")</span></h2>";
    std::vector<const Card*> in_set;
    // Scans the whole catalogue once per set and matches on the set's name, not its code, so the
    // two lists must spell the name alike. A set without cards still gets its heading and an empty
    // table.
    for (const Card& card : all_cards()) {
      if (card.set_name == set.name) {
        in_set.push_back(&card);
      }
    }
    main += card_table(in_set);
  }
  return render_page(frame, "Sets", main);
}

// The heading escapes the name itself, while the first use of it is passed plain because
// render_page escapes the title. The buy link is built from the card's id.
std::string card_page(const PageFrame& frame, const Card& card) {
  return render_page(
      frame, card.name,
      "<h1>" + html_escape(card.name) + "</h1><p class=\"muted\">" + html_escape(card.set_name) + " · " +
          std::string(card.number) + " · " + std::string(card.rarity) + "</p><p>Market price: <strong>" +
          format_price(card.price_cents) + "</strong></p><p><a href=\"/collection/watchlist\">Watch this card</a> · " +
          "<a href=\"/collection/alerts\">Set a price alert</a> · <a href=\"/v1/out/market/" + std::string(card.id) +
          "\">Buy on the marketplace</a></p>");
}

std::string collection_page(const PageFrame& frame) {
  if (!frame.signed_in_email) {
    return signin_prompt(frame, "Collection", "your collection");
  }
  // These ids must exist in the catalogue, since card_table follows each pointer unchecked. The
  // count and total in the text below are fixed, so changing the ids or a card's price means
  // updating them by hand.
  std::vector<const Card*> owned{find_card("at-7"), find_card("go-44"), find_card("nm-31")};
  return render_page(frame, "Collection",
                     "<h1>Your collection</h1><p class=\"muted\">3 cards · estimated value $44.75</p>" +
                         card_table(owned) + "<p><a href=\"/collection/watchlist\">Watchlist</a> · "
                         "<a href=\"/collection/alerts\">Price alerts</a></p>");
}

std::string watchlist_page(const PageFrame& frame) {
  if (!frame.signed_in_email) {
    return signin_prompt(frame, "Watchlist", "your watchlist");
  }
  // The same rule holds here: each id must name a card in the catalogue.
  std::vector<const Card*> watched{find_card("go-1"), find_card("nm-12")};
  return render_page(frame, "Watchlist", "<h1>Watchlist</h1>" + card_table(watched));
}

std::string alerts_page(const PageFrame& frame, const nlohmann::json& alert_list) {
  if (!frame.signed_in_email) {
    return signin_prompt(frame, "Price alerts", "your price alerts");
  }
  std::string main = "<h1>Price alerts</h1>";
  // alert_list is const, so operator[] can't create a missing key; the caller must pass an object
  // that has "items".
  const auto& items = alert_list["items"];
  if (items.empty()) {
    main += "<p>You have no price alerts yet.</p>";
  } else {
    main += "<table><tr><th>Card</th><th>Set</th><th>Active</th><th>Last fired</th></tr>";
    for (const auto& alert : items) {
      // Looks a field up without assuming it exists. A missing, null or non-string field shows as
      // a dash, as with an alert that has no "last_fired_at", and a string is escaped before it
      // enters the cell.
      const auto text = [&](const char* name) {
        const auto it = alert.find(name);
        return it != alert.end() && it->is_string() ? html_escape(it->get<std::string>()) : std::string("—");
      };
      // Shows "yes" only for a JSON true. The type is tested before get, which would throw on a
      // value that isn't a boolean, so a missing field or the text "true" reads as "no".
      const auto active = alert.find("active");
      main += "<tr><td>" + text("card_name") + "</td><td>" + text("set_name") + "</td><td>" +
              (active != alert.end() && active->is_boolean() && active->get<bool>() ? "yes" : "no") + "</td><td>" +
              text("last_fired_at") + "</td></tr>";
    }
    main += "</table>";
  }
  main += "<p class=\"muted\">The Zenvaro desktop app can notify you when an alert fires.</p>";
  return render_page(frame, "Price alerts", main);
}

std::string account_page(const PageFrame& frame) {
  if (!frame.signed_in_email) {
    return signin_prompt(frame, "Account", "your account");
  }
  // Only the e-mail address varies on this page; the plan and the upgrade link are the same for
  // each account.
  return render_page(frame, "Account",
                     "<h1>Your account</h1><p>Signed in as " + html_escape(*frame.signed_in_email) +
                         "</p><p>Plan: Free</p><h2>Zenvaro Pro</h2><p>Price history, unlimited alerts and "
                         "collection exports.</p><p><a class=\"button\" href=\"" +
                         std::string(checkout_address) + "\">Upgrade to Pro</a></p>"
                         "<p><a href=\"/auth/logout\">Sign out</a></p>");
}

std::string about_page(const PageFrame& frame) {
  return render_page(frame, "About the data",
                     "<h1>About the data</h1><p>Prices are the median of completed sales over the last 14 days, "
                     "from marketplaces we track.</p><p>Grading scales are explained in the "
                     "<a href=\"https://example.org/grading-guide\">grading guide</a>.</p>"
                     "<p>Questions? Write to <a href=\"mailto:data@" +
                         html_escape(frame.host) + "\">data@" + html_escape(frame.host) +
                         "</a>.</p><p>Get the <a href=\"/download/windows/latest.json\">Windows app</a>.</p>");
}

std::string privacy_page(const PageFrame& frame) {
  return render_page(frame, "Privacy",
                     "<h1>Privacy</h1><p>We keep your account, your collection and your price alerts, "
                     "and nothing else about you.</p><p>The sign-in cookie is needed to keep you signed in.</p>");
}

std::string terms_page(const PageFrame& frame) {
  return render_page(frame, "Terms",
                     "<h1>Terms</h1><p>Prices are estimates and not offers to buy or sell.</p>"
                     "<p>Zenvaro Pro renews monthly until cancelled.</p>");
}

// The blocks are independent of one another: signed-in notice, error, e-mail form and provider
// buttons each depend on their own field. view.return_to is repeated in each way onward, so the
// destination survives whichever one the visitor picks.
std::string signin_page(const PageFrame& frame, const SigninView& view) {
  std::string main = "<h1>Sign in to Zenvaro</h1>";
  // The forms stay for a signed-in visitor too, who may switch accounts:
  // what this page offers depends on the switches alone.
  if (frame.signed_in_email) {
    main += "<p>You're signed in as " + html_escape(*frame.signed_in_email) + ". <a href=\"" +
            html_escape(view.return_to) + "\">Continue</a> · <a href=\"/auth/logout\">Sign out</a></p>";
  }
  if (view.error) {
    main += "<p class=\"error\" role=\"alert\">" + html_escape(*view.error) + "</p>";
  }
  if (view.email_open) {
    // The development address is only a placeholder, so the visitor still has to type it; the
    // browser submits nothing for a placeholder.
    main += "<form class=\"stack\" method=\"post\" action=\"/signin\">"
            "<label>Email <input type=\"email\" name=\"email\" autocomplete=\"username\" required placeholder=\"" +
            html_escape(view.dev_email) +
            "\"></label><label>Password <input type=\"password\" name=\"password\" "
            "autocomplete=\"current-password\" required></label><input type=\"hidden\" name=\"return_to\" value=\"" +
            html_escape(view.return_to) + "\"><button>Sign in</button></form>";
  } else {
    main += "<p class=\"muted\">Email sign-in isn't open on this server.</p>";
  }
  if (view.web_open) {
    for (const std::string_view provider : {"apple", "google"}) {
      // Two encodings for two layers: serialize_form encodes the values for the query string, then
      // html_escape encodes the finished address for the attribute, including the "&" between the
      // two fields. Swapping them would put HTML entities into the values.
      const std::string href =
          "/auth/login?" + serialize_form({{"provider", std::string(provider)}, {"return_to", view.return_to}});
      main += "<p><a class=\"button\" href=\"" + html_escape(href) + "\">Continue with " +
              provider_label(provider) + "</a></p>";
    }
  }
  // Comes on top of the e-mail notice above, so with both ways closed the visitor sees two
  // messages.
  if (!view.email_open && !view.web_open) {
    main += "<p>Sign-in is closed on this server.</p>";
  }
  return render_page(frame, "Sign in", main);
}

// The label is for display only. The form posts the provider value as it was received, along with
// return_to, so the handler of the POST gets the identifier and not the label.
std::string provider_page(const PageFrame& frame, std::string_view provider, std::string_view return_to) {
  const std::string label = provider_label(provider);
  return render_page(frame, "Continue with " + label,
                     "<h1>Continue with " + label + "</h1><p class=\"muted\">Development stand-in for " + label +
                         " sign-in.</p><form method=\"post\" action=\"/auth/login\">"
                         "<input type=\"hidden\" name=\"provider\" value=\"" +
                         html_escape(provider) + "\"><input type=\"hidden\" name=\"return_to\" value=\"" +
                         html_escape(return_to) + "\"><button>Continue</button></form>");
}

std::string consent_page(const PageFrame& frame, std::string_view action, const FormFields& request,
                         const std::optional<std::string>& provider, std::string_view dev_email) {
  std::string main = "<h1>Sign in to Zenvaro for Windows</h1>";
  if (provider) {
    main += "<p class=\"muted\">With " + provider_label(*provider) + " (development stand-in).</p>";
  }
  main += "<p>Zenvaro for Windows wants to use your account <strong>" + html_escape(dev_email) +
          "</strong> for price-alert notifications on this PC.</p><form method=\"post\" action=\"" +
          html_escape(action) + "\">";
  // Repeats the request's fields in order, duplicates included, as hidden inputs, so the POST can
  // be validated from its own body and nothing has to be stored between the two requests.
  for (const auto& [name, value] : request) {
    main += "<input type=\"hidden\" name=\"" + html_escape(name) + "\" value=\"" + html_escape(value) + "\">";
  }
  // Both buttons share one name, and a browser submits only the value of the button that was
  // pressed.
  main += "<button name=\"decision\" value=\"approve\">Approve</button> "
          "<button class=\"secondary\" name=\"decision\" value=\"deny\">Deny</button></form>";
  return render_page(frame, "Sign in", main);
}

// Escapes both arguments, so callers pass plain text and can include wording taken from a failed
// request; markup in the text would be shown literally.
std::string message_page(const PageFrame& frame, std::string_view title, std::string_view text) {
  return render_page(frame, title, "<h1>" + html_escape(title) + "</h1><p>" + html_escape(text) + "</p>");
}

}  // namespace zenvaro::devservice
