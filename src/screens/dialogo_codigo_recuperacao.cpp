/*
 * Displays a recovery code in a large read-only field and helps the user take it to the clipboard.
 * The constructor receives the finished code and puts it in the field, which is then the only
 * place this class keeps it; copiar() reads it back from there. Copying leaves the dialog open,
 * and the ENTENDI E GUARDEI button accepts it.
 */
#include "screens/dialogo_codigo_recuperacao.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/paleta.h"
#include "widgets/botao_arredondado.h"

namespace korva::acesso_admin {

DialogoCodigoRecuperacao::DialogoCodigoRecuperacao(QWidget* pai, const QString& titulo,
                                                   const QString& codigo)
    : DialogoAdmin(pai, titulo, QStringLiteral("RECUPERAÇÃO DE ACESSO"),
                   QStringLiteral("Guarde este código em local seguro"),
                   QStringLiteral("Ele permite criar uma nova senha caso a senha administrativa "
                                  "seja esquecida. O Korva não armazena o código em texto: apenas "
                                  "um hash. Por segurança, este código não poderá ser exibido "
                                  "novamente."),
                   MINIMO_CODIGO) {
  corpo()->addSpacing(4);
  codigo_ = new QLineEdit(codigo, card());
  // Read-only rather than disabled: the text can't be edited but can still take focus and be
  // selected.
  codigo_->setReadOnly(true);
  codigo_->setAlignment(Qt::AlignCenter);
  codigo_->setStyleSheet(estilo_campo());
  codigo_->setFont(fonte_codigo(18));
  codigo_->setMinimumHeight(52);
  codigo_->setAccessibleName(QStringLiteral("Código de recuperação"));
  corpo()->addWidget(codigo_);
  // Starts empty; copiar() reports its result later.
  adicionar_status(QString(), COR_VERDE);
  QHBoxLayout* linha = adicionar_linha_botoes();
  copiar_ = botao(QStringLiteral("COPIAR CÓDIGO"), [this] { copiar(); });
  entendi_ = botao(
      QStringLiteral("ENTENDI E GUARDEI"), [this] { accept(); }, true);
  linha->addStretch(1);
  linha->addWidget(copiar_);
  linha->addWidget(entendi_);
  // The code selected and focused: Ctrl+C copies it too.
  codigo_->setFocus(Qt::OtherFocusReason);
  codigo_->selectAll();
  posicionar();
}

void DialogoCodigoRecuperacao::copiar() {
  QClipboard* area = QGuiApplication::clipboard();
  if (area) area->setText(codigo_->text());
  // setText() returns no result, so the clipboard is read back and compared with the field. A null
  // clipboard and a text that did not arrive both end in the failure message, and the code stays
  // visible for copying by hand.
  if (area && area->text() == codigo_->text())
    mostrar_status(QStringLiteral("Código copiado para a área de transferência."), COR_VERDE);
  else
    mostrar_status(QStringLiteral("Não foi possível copiar automaticamente."), COR_VERMELHO);
}

}  // namespace korva::acesso_admin
