/*
 * Builds the reset form and, on confirmation, trades a valid recovery code and a new password for
 * a fresh code. confirmar() goes through its checks in order and stops at the first refusal with
 * the dialog still open; only a completed reset fills novo_codigo_ and accepts.
 */
#include "screens/dialogo_recuperar_senha.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <exception>

#include "base/paleta.h"
#include "settings/admin_seguranca.h"
#include "widgets/botao_arredondado.h"

namespace korva::acesso_admin {

namespace seg = admin_seguranca;

DialogoRecuperarSenha::DialogoRecuperarSenha(QWidget* pai)
    : DialogoAdmin(pai, QStringLiteral("Recuperar senha administrativa"),
                   QStringLiteral("RECUPERAÇÃO DE ACESSO"),
                   QStringLiteral("Redefinir senha administrativa"),
                   QStringLiteral("Digite o código de recuperação fornecido pelo Korva e defina "
                                  "uma nova senha. Após o reset, o código atual será invalidado e "
                                  "um novo código será gerado."),
                   MINIMO_RECUPERACAO) {
  codigo_ = adicionar_campo(QStringLiteral("CÓDIGO DE RECUPERAÇÃO"), true);
  codigo_->setFont(fonte_codigo(12));
  nova_ = adicionar_campo(QStringLiteral("NOVA SENHA"));
  confirmacao_ = adicionar_campo(QStringLiteral("CONFIRMAR NOVA SENHA"));
  mostrar_ = adicionar_caixa(QStringLiteral("Mostrar nova senha"));
  // The code field is not in the list, so the box changes only the two password fields.
  connect(mostrar_, &QCheckBox::toggled, this, [this](bool claro) {
    mostrar_em_claro({nova_, confirmacao_}, claro);
  });
  adicionar_status(QString(), COR_VERMELHO);
  QHBoxLayout* linha = adicionar_linha_botoes();
  cancelar_ = botao(QStringLiteral("CANCELAR"), [this] { reject(); });
  redefinir_ = botao(
      QStringLiteral("REDEFINIR SENHA"), [this] { confirmar(); }, true);
  linha->addStretch(1);
  linha->addWidget(cancelar_);
  linha->addWidget(redefinir_);
  // Gives the chained fields the same confirmar() as the button, so both routes run the same
  // checks.
  encadear_campos({codigo_, nova_, confirmacao_}, [this] { confirmar(); });
  codigo_->setFocus(Qt::OtherFocusReason);
  posicionar();
}

// The order is code, password rules, then the match between both entries; each refusal names the
// field it concerns.
void DialogoRecuperarSenha::confirmar() {
  const QString codigo = codigo_->text();
  if (!verificar(&seg::verificar_codigo_recuperacao, codigo))
    return recusar(motivo_recusa(QStringLiteral("Código de recuperação inválido.")), codigo_);
  const QString nova = nova_->text();
  const auto [ok, mensagem] = seg::validar_nova_senha(nova);
  if (!ok) return recusar(mensagem, nova_);
  if (nova != confirmacao_->text())
    return recusar(QStringLiteral("As novas senhas não coincidem."), confirmacao_);
  try {
    // Lives to the end of the try block, so it is already destroyed when the handler shows an
    // error.
    const Ocupado o;
    novo_codigo_ = seg::redefinir_senha_com_recuperacao(codigo, nova);
  } catch (const std::exception& e) {
    mostrar_status(texto_erro(e), COR_VERMELHO);
    return;
  }
  // Reached only after novo_codigo_ is stored; a failed reset returns above and leaves the form
  // open for another attempt.
  accept();
}

}  // namespace korva::acesso_admin
