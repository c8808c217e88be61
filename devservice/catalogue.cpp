#include "catalogue.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace zenvaro::devservice {
namespace {

constexpr std::array<Card, 6> cards{{
    {"at-7", "Ember Drake", "Ashen Tides", "7/120", "Rare", 4250},
    {"at-19", "Tidecaller Nym", "Ashen Tides", "19/120", "Uncommon", 320},
    {"go-1", "Orchard Warden", "Glass Orchard", "1/98", "Mythic", 11800},
    {"go-44", "Shardling", "Glass Orchard", "44/98", "Common", 35},
    {"nm-12", "Meridian Courier", "Neon Meridian", "12/150", "Rare", 2780},
    {"nm-31", "Static Hound", "Neon Meridian", "31/150", "Uncommon", 190},
}};

constexpr std::array<CardSet, 3> sets{{
    {"AT", "Ashen Tides", "2024-03-15"},
    {"GO", "Glass Orchard", "2024-09-06"},
    {"NM", "Neon Meridian", "2025-02-21"},
}};

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end() || part.empty();
}

}  // namespace

std::span<const Card> all_cards() { return cards; }

std::span<const CardSet> all_sets() { return sets; }

const Card* find_card(std::string_view id) {
  const auto it = std::find_if(cards.begin(), cards.end(), [&](const Card& c) { return c.id == id; });
  return it == cards.end() ? nullptr : &*it;
}

std::vector<const Card*> search_cards(std::string_view query) {
  std::vector<const Card*> found;
  for (const Card& card : cards) {
    if (contains_ignoring_case(card.name, query) || contains_ignoring_case(card.set_name, query)) {
      found.push_back(&card);
    }
  }
  return found;
}

}  // namespace zenvaro::devservice
