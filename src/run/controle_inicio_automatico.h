#pragma once
// The automatic start on the test screen: reads its settings file, installs the detector's glue
// into the screen's run, keeps the check box "INÍCIO AUTOMÁTICO" and the file in step, and opens
// the "AJUSTAR" dialog. Lives as long as the screen (it is the screen's child).
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "run/automacao_ensaio.h"
#include "run/dialogo_automacao.h"

namespace korva {

class TelaEnsaio;

class ControleInicioAutomatico : public QObject {
  Q_OBJECT
 public:
  using ApresentadorAviso = DialogoAutomacao::ApresentadorAviso;

  // `caminho_config`: the settings file. `tela_visivel`: whether the test screen is the one
  // shown (default: the screen's own visibility). Sets the check box from the file and shows
  // the status of a freshly built screen.
  explicit ControleInicioAutomatico(TelaEnsaio* tela,
                                    const QString& caminho_config = caminho_automacao_ensaio(),
                                    std::function<bool()> tela_visivel = {},
                                    std::function<double()> relogio = {});

  const ConfigAutomacaoEnsaio& configuracao() const { return gestor_->configuracao(); }
  bool ligado() const { return configuracao().inicio_automatico_ativo; }
  GestorInicioAutomatico& gestor() { return *gestor_; }
  const QString& caminho_config() const { return caminho_; }

  // The new-test form, after preparing the panel: a prepared test may start by itself.
  void armar() { gestor_->resetar_inicio_automatico(true); }
  // Opening the new-test form.
  void desarmar() { gestor_->resetar_inicio_automatico(false); }

  // The check box: the flag takes `ligado`, the file is written, the detector takes the settings.
  void alternar_inicio_automatico(bool ligado);
  // "AJUSTAR": opens the dialog, modal over the screen's window, without blocking; a second call
  // while it is open brings that one forward. Returns it.
  DialogoAutomacao* abrir_configuracao_inicio_automatico();
  DialogoAutomacao* dialogo() const { return dialogo_; }

  // Warnings of this controller and of its dialog (default: QMessageBox::warning).
  void definir_apresentador_aviso(ApresentadorAviso aviso);

 private:
  void aplicar(const ConfigAutomacaoEnsaio& config);

  TelaEnsaio* tela_;
  QString caminho_;
  std::shared_ptr<GestorInicioAutomatico> gestor_;
  ApresentadorAviso aviso_;
  QPointer<DialogoAutomacao> dialogo_;
};

}  // namespace korva
