/*
 * Puts the automatic start's warnings in dialogs over the test screen and opens its settings
 * dialog when the screen asks for it. Accepted values go back through the controller, which saves
 * and applies them.
 */
#include "run/controle_inicio_automatico.h"

#include <QCheckBox>

#include "run/tela_ensaio.h"
#include "widgets/dialogos.h"

namespace korva {

ControleInicioAutomatico::ControleInicioAutomatico(TelaEnsaio* tela)
    : QObject(tela), tela_(tela), controlador_(tela->controlador()) {
  definir_apresentador_aviso([this](const QString& titulo, const QString& texto) {
    avisar(tela_ ? tela_->window() : nullptr, titulo, texto);
  });
  connect(tela, &TelaEnsaio::ajustar_inicio_automatico_solicitado, this,
          [this] { abrir_configuracao_inicio_automatico(); });
}

// The controller outlives the screen: it must not keep a presenter that points here.
ControleInicioAutomatico::~ControleInicioAutomatico() {
  controlador_.definir_apresentador_aviso({});
}

void ControleInicioAutomatico::definir_apresentador_aviso(ApresentadorAviso aviso) {
  // An empty presenter is ignored, so `aviso_` stays callable once the constructor has set the
  // default.
  if (!aviso) return;
  aviso_ = std::move(aviso);
  controlador_.definir_apresentador_aviso(
      [this](const QString& titulo, const QString& texto) { aviso_(titulo, texto); });
}

DialogoAutomacao* ControleInicioAutomatico::abrir_configuracao_inicio_automatico() {
  // `dialogo_` is a QPointer: it turns null by itself when WA_DeleteOnClose destroys the dialog,
  // so a later call builds a new one.
  if (dialogo_) {
    dialogo_->raise();
    dialogo_->activateWindow();
    return dialogo_;
  }
  auto* d = new DialogoAutomacao(tela_->window(), controlador_.configuracao_automacao(),
                                 [this](const QString& t, const QString& x) { aviso_(t, x); });
  d->setAttribute(Qt::WA_DeleteOnClose);
  connect(d, &QDialog::accepted, this, [this, d] {
    ConfigAutomacaoEnsaio c = d->valores();
    // The dialog only carries the flag it was opened with; the check box holds the present one.
    c.inicio_automatico_ativo = tela_->check_inicio_automatico()->isChecked();
    controlador_.aplicar_configuracao_automacao(c);
  });
  dialogo_ = d;
  d->open();
  return d;
}

}  // namespace korva
