#pragma once
// The account window: signs this computer in to the Korva Cloud with a cloud user's e-mail and
// password, shows the link once it is made, and signs out. The request runs on its own thread
// ("KDX-Cloud-Conta"); its completion is handed to the UI thread and reaches the shell even when
// the window was closed meanwhile, so a sign-in that went through is never lost with it.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "base/arquivo_json.h"
#include "cloud/cloud_sync.h"

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace korva {

class BotaoArredondado;

namespace cloud_conta {

inline constexpr const char* TITULO = "KDX Korva Cloud";
inline constexpr const char* MSG_DADOS_INVALIDOS = "Informe um e-mail e uma senha validos.";
inline constexpr const char* MSG_CONECTANDO = "Conectando com seguranca...";
inline constexpr const char* MSG_NAO_CONECTADO = "AINDA NÃO CONECTADO";

struct Ganchos {
  // The status of the link may have changed (the home's cloud indicator).
  std::function<void()> ao_mudar;
  // A sign-in went through: its result, with the provisioning when the server sent one. Runs on
  // the UI thread, whether or not the window is still open.
  std::function<void(const StatusCloud&)> ao_entrar;
};

class JanelaConta : public QDialog {
  Q_OBJECT
 public:
  // `servico` must outlive every operation (the program's outlives the process's threads).
  JanelaConta(QWidget* pai, KorvaCloudService& servico, std::optional<Json> perfil_equipamento,
              Ganchos ganchos);

  // "ENTRAR": checks the fields and signs in in the background; false when refused here.
  bool entrar();
  // "DESCONECTAR": signs out in the background.
  void sair();
  // The status line and the panel from the service's status.
  void atualizar();
  bool ocupada() const { return ocupada_; }

  QLineEdit* campo_email() const { return email_; }
  QLineEdit* campo_senha() const { return senha_; }
  QLabel* status() const { return status_; }
  QLabel* texto_conta() const { return conta_; }
  BotaoArredondado* botao_entrar() const { return entrar_; }
  BotaoArredondado* botao_sair() const { return sair_; }
  // The panel shown: 0 the sign-in, 1 the account.
  int painel() const;

 private:
  struct Saida {
    std::optional<StatusCloud> status;
    QString erro;
  };
  void executar_background(std::function<StatusCloud()> operacao, bool de_entrada);
  void concluir_acesso(const Saida& saida);
  void mostrar_status(const QString& texto, const char* cor);

  KorvaCloudService& servico_;
  std::optional<Json> perfil_;
  Ganchos ganchos_;
  bool ocupada_ = false;
  QLabel* status_ = nullptr;
  QStackedWidget* paineis_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* senha_ = nullptr;
  QLabel* conta_ = nullptr;
  BotaoArredondado* entrar_ = nullptr;
  BotaoArredondado* sair_ = nullptr;
};

// Opens the window over `pai` (modal, deleted when closed) and returns at once.
JanelaConta* abrir_janela(QWidget* pai, KorvaCloudService& servico,
                          std::optional<Json> perfil_equipamento = std::nullopt,
                          Ganchos ganchos = {});

// Account operations whose thread has not ended yet, in the whole process (the program then
// leaves without static destructors, as it does for the service's worker).
int operacoes_no_processo();

}  // namespace cloud_conta
}  // namespace korva
