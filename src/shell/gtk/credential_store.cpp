#include "shell/gtk/credential_store.hpp"

#include <libsecret/secret.h>

#include "shell/gio/glib_helpers.hpp"

namespace zenvaro::shell::gtk {
namespace {

constexpr char secret_label[] = "Zenvaro sign-in";

const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = "org.freedesktop.Secret.Generic";
    // Items are found by their two attributes alone: gnome-keyring does not
    // always match the schema name against items that other programs (such
    // as secret-tool) created under the same generic schema.
    made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    made.attributes[0] = SecretSchemaAttribute{"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[1] = SecretSchemaAttribute{"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

class SecretServiceStore final : public CredentialStore {
 public:
  std::optional<std::string> read(const std::string& target, const std::string& user) override;
  bool write(const std::string& target, const std::string& user, const std::string& secret) override;
  bool erase(const std::string& target, const std::string& user) override;
};

std::optional<std::string> SecretServiceStore::read(const std::string& target, const std::string& user) {
  glib::ErrorSlot error;
  gchar* secret = secret_password_lookup_sync(credential_schema(), nullptr, error.out(), "target", target.c_str(),
                                              "user", user.c_str(), nullptr);
  if (secret == nullptr) {
    return std::nullopt;
  }
  std::string text(secret);
  secret_password_free(secret);
  return text;
}

bool SecretServiceStore::erase(const std::string& target, const std::string& user) {
  glib::ErrorSlot error;
  secret_password_clear_sync(credential_schema(), nullptr, error.out(), "target", target.c_str(), "user",
                             user.c_str(), nullptr);
  if (error.take() != nullptr) return false;
  // A clear passes over the items of a locked collection without a word:
  // look whether one is left, without unlocking (so without a prompt).
  glib::ErrorSlot search_error;
  GList* left = secret_password_search_sync(credential_schema(), SECRET_SEARCH_ALL, nullptr, search_error.out(),
                                            "target", target.c_str(), "user", user.c_str(), nullptr);
  const bool none_left = left == nullptr && search_error.take() == nullptr;
  g_list_free_full(left, g_object_unref);
  return none_left;
}

bool SecretServiceStore::write(const std::string& target, const std::string& user, const std::string& secret) {
  // An item another program made under the same attributes is not replaced
  // by a store (its hidden attributes differ), and two items make later
  // reads pick either: keep one.
  static_cast<void>(erase(target, user));
  glib::ErrorSlot error;
  return secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, secret_label, secret.c_str(),
                                    nullptr, error.out(), "target", target.c_str(), "user", user.c_str(),
                                    nullptr) != FALSE;
}

}  // namespace

std::unique_ptr<CredentialStore> make_credential_store() { return std::make_unique<SecretServiceStore>(); }

}  // namespace zenvaro::shell::gtk
