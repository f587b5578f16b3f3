#include "cloud/cofre_segredos.h"

#include "platform/plataforma.h"

namespace korva {

namespace {

// The system's per-user protection, under the name the system shows for it.
class CofreDoSistema final : public CofreSegredos {
 public:
  std::optional<std::string> proteger(const std::string& segredo) override {
    return plataforma::proteger_segredo(segredo, "KDX Korva Cloud");
  }
  std::optional<std::string> ler(const std::string& forma) override {
    return plataforma::ler_segredo(forma);
  }
  void apagar(const std::string& forma) override { plataforma::apagar_segredo(forma); }
};

}  // namespace

CofreSegredos& cofre_do_sistema() {
  static CofreDoSistema cofre;
  return cofre;
}

}  // namespace korva
