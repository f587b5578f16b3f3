/*
 * Asks for the current password, a new one and its confirmation, and changes the administrative
 * password once the three checks pass. The button and Return in the last field both lead to
 * confirmar(), which either refuses on the status line and leaves the dialog open, or stores the
 * password and accepts.
 */
#include "screens/dialogo_alterar_senha.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <exception>

#include "base/paleta.h"
#include "settings/admin_seguranca.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"

namespace korva::acesso_admin {

namespace seg = admin_seguranca;

DialogoAlterarSenha::DialogoAlterarSenha(QWidget* pai)
    : DialogoAdmin(pai, QStringLiteral("Alterar senha administrativa"),
                   QStringLiteral("ALTERAR SENHA ADMINISTRATIVA"),
                   QStringLiteral("Confirme a senha atual"), QString(), MINIMO_ALTERACAO) {
  // The note is empty; hidden before posicionar() measures the page, it takes no room.
  rotulo_nota()->hide();
  atual_ = adicionar_campo(QStringLiteral("SENHA ATUAL"));
  nova_ = adicionar_campo(QStringLiteral("NOVA SENHA"));
  confirmacao_ = adicionar_campo(QStringLiteral("CONFIRMAR NOVA SENHA"));
  mostrar_ = adicionar_caixa(QStringLiteral("Mostrar senhas"));
  connect(mostrar_, &QCheckBox::toggled, this, [this](bool claro) {
    mostrar_em_claro({atual_, nova_, confirmacao_}, claro);
  });
  adicionar_status(QString(), COR_VERMELHO);
  QHBoxLayout* linha = adicionar_linha_botoes();
  cancelar_ = botao(QStringLiteral("CANCELAR"), [this] { reject(); });
  alterar_ = botao(
      QStringLiteral("ALTERAR SENHA"), [this] { confirmar(); }, true);
  linha->addStretch(1);
  linha->addWidget(cancelar_);
  linha->addWidget(alterar_);
  encadear_campos({atual_, nova_, confirmacao_}, [this] { confirmar(); });
  atual_->setFocus(Qt::OtherFocusReason);
  posicionar();
}

// The checks stop at the first failure and put the focus in the field concerned: current password,
// rules for the new one, then the confirmation.
void DialogoAlterarSenha::confirmar() {
  if (!verificar(&seg::verificar_senha, atual_->text()))
    return recusar(motivo_recusa(QStringLiteral("Senha atual incorreta.")), atual_);
  const QString nova = nova_->text();
  const auto [ok, mensagem] = seg::validar_nova_senha(nova);
  if (!ok) return recusar(mensagem, nova_);
  if (nova != confirmacao_->text())
    return recusar(QStringLiteral("As novas senhas não coincidem."), confirmacao_);
  try {
    // Unwinding destroys this before the catch body runs, so the failure is shown under the normal
    // pointer.
    const Ocupado o;
    seg::alterar_senha(atual_->text(), nova);
  } catch (const std::exception& e) {
    mostrar_status(QStringLiteral("Não foi possível alterar: %1").arg(texto_erro(e)), COR_VERMELHO);
    return;
  }
  // Shown before accept() because this dialog is the notice's parent.
  avisar(this, TITULO_ACESSO, QStringLiteral("Senha administrativa alterada com sucesso."),
         TipoDialogo::Informacao);
  accept();
}

}  // namespace korva::acesso_admin
