#pragma once
// The administrative guard: `solicitar_acesso` runs the creation or the entry of the password
// (with change and recovery from there). Each dialog has its own file (dialogo_*.h); the
// steps below are public so that they can be driven and checked one by one.
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace korva {

namespace acesso_admin {

// How the dialogs of this module are run. By default a modal exec(), returning when the dialog
// closes; tests put a function that shows the dialog, drives it and returns its result().
using ExecutorDialogoAdmin = std::function<int(QDialog& dialogo)>;
void definir_executor_dialogos(ExecutorDialogoAdmin executor);  // empty: exec() again
int executar(QDialog& dialogo);

// Replaces `solicitar_acesso` as a whole (empty: the real dialogs again), for the tests of the
// screens that call it.
using ApresentadorAcesso =
    std::function<bool(QWidget* pai, const QString& titulo, const QString& descricao)>;
void definir_apresentador_acesso(ApresentadorAcesso apresentador);

// The steps of the flow, each running its dialog through `executar`.
// Creation: the new recovery code, or nothing when cancelled (the code has been shown).
std::optional<QString> criar_senha(QWidget* pai);
// Change: true when the password was changed (the success message has been shown).
bool alterar_senha(QWidget* pai);
// Recovery: true when the password was replaced; the new code has been shown. Without a
// recovery code it only explains how to get one.
bool recuperar_senha(QWidget* pai);
void mostrar_codigo_recuperacao(QWidget* pai, const QString& titulo, const QString& codigo);

}  // namespace acesso_admin

// The one check before a guarded action: true only once a password was created or entered. A
// damaged security file is reported and refused.
bool solicitar_acesso(
    QWidget* parent, const QString& titulo = QStringLiteral("Configurações do Equipamento"),
    const QString& descricao = QStringLiteral(
        "Somente pessoas autorizadas podem alterar parâmetros técnicos do equipamento."));

}  // namespace korva
