/*
 * Asks for the administrator password and accepts only after it has been verified. The constructor
 * builds the form and wires its controls; the ENTRAR button and the Enter key both lead to
 * entrar(). The change and recovery buttons open their own flows and then return focus to the
 * password field, so neither of them grants entry by itself. An entry may also leave a new
 * recovery code in codigo_, which the caller can read once the dialog has closed.
 */
#include "screens/dialogo_autenticacao.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <exception>

#include "base/paleta.h"
#include "screens/acesso_admin.h"
#include "settings/admin_seguranca.h"
#include "widgets/botao_arredondado.h"
#include "widgets/rotulos.h"

namespace korva::acesso_admin {

namespace seg = admin_seguranca;

DialogoAutenticacao::DialogoAutenticacao(QWidget* pai, const QString& titulo,
                                         const QString& descricao)
    : DialogoAdmin(pai, QStringLiteral("Acesso administrativo"), QStringLiteral("ÁREA RESTRITA"),
                   titulo, descricao, MINIMO_AUTENTICACAO) {
  senha_ = adicionar_campo(QStringLiteral("SENHA DO ADMINISTRADOR"));

  auto* opcoes = new QHBoxLayout;
  opcoes->setSpacing(10);
  mostrar_ = adicionar_caixa(QStringLiteral("Mostrar senha"), card());
  connect(mostrar_, &QCheckBox::toggled, this,
          [this](bool claro) { mostrar_em_claro({senha_}, claro); });
  // A link-like button: yellow text straight on the card.
  esqueci_ = new BotaoArredondado(QStringLiteral("ESQUECI MINHA SENHA"), card(),
                                  [this] { abrir_recuperacao(); });
  esqueci_->setFont(fonte(9, true));
  esqueci_->setBg(QColor(COR_CARD_PERFIL));
  esqueci_->setFg(QColor(COR_AMARELO));
  esqueci_->setActiveBackground(QColor(COR_SUPERFICIE_PERFIL));
  esqueci_->setActiveForeground(QColor(COR_AMARELO_HOVER));
  esqueci_->setPadx(6);
  esqueci_->setPady(4);
  esqueci_->setFocusPolicy(Qt::StrongFocus);
  opcoes->addWidget(mostrar_);
  opcoes->addStretch(1);
  opcoes->addWidget(esqueci_);
  corpo()->addSpacing(4);
  corpo()->addLayout(opcoes);

  adicionar_status(QString(), COR_VERMELHO);
  QHBoxLayout* linha = adicionar_linha_botoes();
  alterar_ = botao(QStringLiteral("ALTERAR SENHA"), [this] { abrir_alteracao(); });
  cancelar_ = botao(QStringLiteral("CANCELAR"), [this] { reject(); });
  entrar_ = botao(
      QStringLiteral("ENTRAR"), [this] { entrar(); }, true);
  linha->addWidget(alterar_);
  linha->addStretch(1);
  linha->addWidget(cancelar_);
  linha->addWidget(entrar_);
  connect(senha_, &QLineEdit::returnPressed, this, [this] { entrar(); });
  senha_->setFocus(Qt::OtherFocusReason);
  posicionar();
}

void DialogoAutenticacao::entrar() {
  // A refused password is wiped before the message is shown, so the next attempt starts from an
  // empty field. The early return also keeps a failed attempt from ever issuing a recovery code.
  if (!verificar(&seg::verificar_senha, senha_->text())) {
    senha_->clear();
    return recusar(motivo_recusa(QStringLiteral("Senha incorreta. Acesso negado.")), senha_);
  }
  // An installation from before recovery codes gets one on its first entry. Access does not
  // depend on it: a failure here is left for the next entry.
  if (!seg::recuperacao_configurada()) {
    try {
      // Lives until the end of the try block, so it is already destroyed when accept() or the
      // catch body runs.
      const Ocupado o;
      codigo_ = seg::gerar_codigo_recuperacao();
    } catch (const std::exception&) {
      // An empty codigo_ tells the caller that there is no code to show.
      codigo_.clear();
    }
  }
  accept();
}

void DialogoAutenticacao::abrir_alteracao() {
  // The field is emptied whatever the outcome, since the text typed earlier may be the old
  // password.
  acesso_admin::alterar_senha(this);
  senha_->clear();
  senha_->setFocus(Qt::OtherFocusReason);
}

void DialogoAutenticacao::abrir_recuperacao() {
  // When recovery is not completed, the text already typed is kept and only the focus returns.
  if (recuperar_senha(this)) {
    senha_->clear();
    mostrar_status(QStringLiteral("Senha redefinida. Entre com a nova senha."), COR_VERDE);
  }
  senha_->setFocus(Qt::OtherFocusReason);
}

}  // namespace korva::acesso_admin
