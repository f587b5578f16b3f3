/*
 * Creates the administrator password and, in the same step, obtains a recovery code. The
 * constructor builds two password fields that share one show/hide box; confirmar() validates,
 * compares and saves, and accepts the dialog only when all three succeed. Each failure leaves the
 * dialog open with a message.
 */
#include "screens/dialogo_criar_senha.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <exception>

#include "base/paleta.h"
#include "settings/admin_seguranca.h"
#include "widgets/botao_arredondado.h"

namespace korva::acesso_admin {

namespace seg = admin_seguranca;

DialogoCriarSenha::DialogoCriarSenha(QWidget* pai)
    : DialogoAdmin(pai, QStringLiteral("Criar acesso administrativo"),
                   QStringLiteral("ACESSO ADMINISTRATIVO"),
                   QStringLiteral("Crie a senha do administrador"),
                   QStringLiteral("Esta senha será exigida antes de abrir as Configurações do "
                                  "Equipamento. Ela é armazenada no computador apenas como hash "
                                  "criptográfico."),
                   MINIMO_CRIACAO) {
  senha_ = adicionar_campo(QStringLiteral("NOVA SENHA"));
  confirmacao_ = adicionar_campo(QStringLiteral("CONFIRMAR SENHA"));
  mostrar_ = adicionar_caixa(QStringLiteral("Mostrar senha"));
  connect(mostrar_, &QCheckBox::toggled, this, [this](bool claro) {
    mostrar_em_claro({senha_, confirmacao_}, claro);
  });
  // The hint takes its number from the constant in the settings module, so the two can't drift
  // apart.
  adicionar_status(QStringLiteral("Mínimo de %1 caracteres.").arg(seg::MINIMO_SENHA),
                   COR_TEXTO_SECUNDARIO);
  QHBoxLayout* linha = adicionar_linha_botoes();
  cancelar_ = botao(QStringLiteral("CANCELAR"), [this] { reject(); });
  criar_ = botao(
      QStringLiteral("CRIAR SENHA"), [this] { confirmar(); }, true);
  linha->addStretch(1);
  linha->addWidget(cancelar_);
  linha->addWidget(criar_);
  encadear_campos({senha_, confirmacao_}, [this] { confirmar(); });
  senha_->setFocus(Qt::OtherFocusReason);
  posicionar();
}

void DialogoCriarSenha::confirmar() {
  const QString senha = senha_->text();
  // The password rules are checked before the confirmation: a password that is both invalid and
  // mismatched gets the rule's message, with the first field passed to recusar().
  const auto [ok, mensagem] = seg::validar_nova_senha(senha);
  if (!ok) return recusar(mensagem, senha_);
  // The comparison is exact, so "Abc" and "abc" do not match.
  if (senha != confirmacao_->text())
    return recusar(QStringLiteral("As senhas não coincidem."), confirmacao_);
  try {
    const Ocupado o;
    // codigo_ is assigned only if the call returns. If it throws, the error is shown, accept() is
    // skipped and both fields keep their text for another try.
    codigo_ = seg::criar_senha_com_recuperacao(senha);
  } catch (const std::exception& e) {
    mostrar_status(QStringLiteral("Não foi possível salvar: %1").arg(texto_erro(e)), COR_VERMELHO);
    return;
  }
  accept();
}

}  // namespace korva::acesso_admin
