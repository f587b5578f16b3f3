#pragma once
// The automatic start's panel on the test screen: shows the controller's warnings as dialogs over
// the screen and opens the "AJUSTAR" dialog. The state and the settings file belong to the run
// controller; this only talks to the operator. Lives as long as the screen (its child).
#include <QObject>
#include <QPointer>

#include "run/controlador_ensaio.h"
#include "run/dialogo_automacao.h"

namespace korva {

class TelaEnsaio;

class ControleInicioAutomatico : public QObject {
  Q_OBJECT
 public:
  using ApresentadorAviso = DialogoAutomacao::ApresentadorAviso;

  // `tela` shows `tela->controlador()`.
  explicit ControleInicioAutomatico(TelaEnsaio* tela);
  ~ControleInicioAutomatico() override;

  // "AJUSTAR": opens the dialog, modal over the screen's window, without blocking; a second call
  // while it is open brings that one forward. Returns it.
  DialogoAutomacao* abrir_configuracao_inicio_automatico();
  DialogoAutomacao* dialogo() const { return dialogo_; }

  // Warnings of the automatic start and of its dialog (default: the program's warning dialog).
  void definir_apresentador_aviso(ApresentadorAviso aviso);

 private:
  TelaEnsaio* tela_;
  ControladorEnsaio& controlador_;
  ApresentadorAviso aviso_;
  QPointer<DialogoAutomacao> dialogo_;
};

}  // namespace korva
