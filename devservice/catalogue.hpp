#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace zenvaro::devservice {

struct Card {
  std::string_view id;
  std::string_view name;
  std::string_view set_name;
  std::string_view number;
  std::string_view rarity;
  int price_cents;
};

struct CardSet {
  std::string_view code;
  std::string_view name;
  std::string_view released;
};

// A small made-up catalogue, enough to click around in.
[[nodiscard]] std::span<const Card> all_cards();
[[nodiscard]] std::span<const CardSet> all_sets();
[[nodiscard]] const Card* find_card(std::string_view id);
// Cards whose name or set contains the query, ignoring ASCII case.
[[nodiscard]] std::vector<const Card*> search_cards(std::string_view query);

}  // namespace zenvaro::devservice
