/*
 * Puts administrative actions behind a password. solicitar_acesso looks at the security file
 * first, then creates a password when none is configured, or else runs the authentication dialog.
 * The dialogs run through executar, which uses a replaceable function when one is set and exec()
 * otherwise. A second replaceable function can stand in for solicitar_acesso as a whole.
 */
#include "screens/acesso_admin.h"

#include <QDialog>

#include "screens/dialogo_alterar_senha.h"
#include "screens/dialogo_autenticacao.h"
#include "screens/dialogo_codigo_recuperacao.h"
#include "screens/dialogo_criar_senha.h"
#include "screens/dialogo_recuperar_senha.h"
#include "settings/admin_seguranca.h"
#include "widgets/dialogos.h"

namespace korva {

namespace acesso_admin {

namespace seg = admin_seguranca;

namespace {

const QString TITULO_RECUPERACAO = QStringLiteral("Recuperação de senha");

// A local static is built at first use, so a setter called from another file's static initialiser
// still finds it ready.
ExecutorDialogoAdmin& executor() {
  static ExecutorDialogoAdmin e;
  return e;
}

ApresentadorAcesso& apresentador() {
  static ApresentadorAcesso a;
  return a;
}

}  // namespace

void definir_executor_dialogos(ExecutorDialogoAdmin e) { executor() = std::move(e); }

int executar(QDialog& dialogo) {
  if (executor()) return executor()(dialogo);
  return dialogo.exec();
}

void definir_apresentador_acesso(ApresentadorAcesso a) { apresentador() = std::move(a); }

std::optional<QString> criar_senha(QWidget* pai) {
  DialogoCriarSenha d(pai);
  // An accepted dialog without a code counts as cancelled, since there would be nothing to show or
  // return.
  if (executar(d) != QDialog::Accepted || d.codigo().isEmpty()) return std::nullopt;
  mostrar_codigo_recuperacao(pai, QStringLiteral("Código de recuperação"), d.codigo());
  return d.codigo();
}

bool alterar_senha(QWidget* pai) {
  DialogoAlterarSenha d(pai);
  return executar(d) == QDialog::Accepted;
}

bool recuperar_senha(QWidget* pai) {
  // Tested before the dialog is built: without a recovery code the user gets the explanation and
  // the result is false.
  if (!seg::recuperacao_configurada()) {
    avisar(pai, TITULO_RECUPERACAO,
           QStringLiteral("Esta instalação ainda não possui código de recuperação.\n\nEntre uma "
                          "vez com a senha atual para o Korva gerar o código de recuperação "
                          "automaticamente. Se a senha atual também foi esquecida, será "
                          "necessário suporte administrativo da KDX."),
           TipoDialogo::Aviso);
    return false;
  }
  DialogoRecuperarSenha d(pai);
  if (executar(d) != QDialog::Accepted) return false;
  avisar(pai, TITULO_RECUPERACAO, QStringLiteral("Senha administrativa redefinida com sucesso."),
         TipoDialogo::Informacao);
  // How this dialog is closed does not change the result, because the password has already been
  // replaced.
  mostrar_codigo_recuperacao(pai, QStringLiteral("Novo código de recuperação"), d.novo_codigo());
  return true;
}

void mostrar_codigo_recuperacao(QWidget* pai, const QString& titulo, const QString& codigo) {
  DialogoCodigoRecuperacao d(pai, titulo, codigo);
  executar(d);
}

}  // namespace acesso_admin

bool solicitar_acesso(QWidget* parent, const QString& titulo, const QString& descricao) {
  namespace seg = admin_seguranca;
  // The replacement answers before the security file is even looked at, and receives the parent as
  // given.
  if (acesso_admin::apresentador()) return acesso_admin::apresentador()(parent, titulo, descricao);
  QWidget* pai = parent ? parent->window() : nullptr;

  // A damaged file is never taken for a fresh installation: no creation, no entry.
  const seg::SituacaoArquivo situacao = seg::situacao_arquivo();
  if (situacao.estado == seg::EstadoArquivo::Danificado) {
    avisar(pai, acesso_admin::TITULO_ACESSO, situacao.mensagem, TipoDialogo::Erro);
    return false;
  }
  // Creating the password counts as access, so the authentication dialog is not run afterwards.
  if (!seg::senha_configurada()) {
    if (!acesso_admin::criar_senha(pai)) return false;
    avisar(pai, acesso_admin::TITULO_ACESSO,
           QStringLiteral("Senha administrativa criada. O acesso foi liberado."),
           TipoDialogo::Informacao);
    return true;
  }
  acesso_admin::DialogoAutenticacao d(pai, titulo, descricao);
  if (acesso_admin::executar(d) != QDialog::Accepted) return false;
  // Authentication itself may have issued a recovery code; it is shown before access is reported
  // to the caller.
  if (!d.codigo_emitido().isEmpty())
    acesso_admin::mostrar_codigo_recuperacao(pai, QStringLiteral("Código de recuperação ativado"),
                                             d.codigo_emitido());
  return true;
}

}  // namespace korva
