#pragma once
// Where a secret (the cloud's access token, later the support token) is kept: the system's
// per-user protection (Windows data protection; elsewhere the Secret Service). The settings file
// keeps only the protected form this returns, never the secret.
#include <optional>
#include <string>

namespace korva {

class CofreSegredos {
 public:
  virtual ~CofreSegredos() = default;
  // The protected form to store ("dpapi:…" on Windows), or nothing when this computer cannot
  // protect it (then nothing may be stored).
  virtual std::optional<std::string> proteger(const std::string& segredo) = 0;
  // The secret behind a stored form; nothing when it cannot be read (another user or computer,
  // damaged text, a form this system does not accept).
  virtual std::optional<std::string> ler(const std::string& forma) = 0;
  // Forgets the secret behind a stored form, where the system keeps it apart (sign-out).
  virtual void apagar(const std::string& forma) = 0;
};

// The system's own storage, through src/platform.
CofreSegredos& cofre_do_sistema();

}  // namespace korva
