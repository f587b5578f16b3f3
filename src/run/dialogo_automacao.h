#pragma once
// The automatic start's settings dialog ("AJUSTAR"): four numbers with a decimal comma, checked
// before they are accepted. Saving them is the caller's business (ControleInicioAutomatico).
#include <QDialog>
#include <QLineEdit>
#include <functional>

#include "run/automacao_ensaio.h"

namespace korva {

class BotaoArredondado;

class DialogoAutomacao : public QDialog {
  Q_OBJECT
 public:
  // Shows a warning; the default is the program's warning dialog over this one.
  using ApresentadorAviso = std::function<void(const QString& titulo, const QString& texto)>;

  // `atual` fills the fields; its flag is carried through to `valores()` unchanged.
  DialogoAutomacao(QWidget* parent, const ConfigAutomacaoEnsaio& atual,
                   ApresentadorAviso aviso = {});

  // What "SALVAR" accepted, as typed (not yet clamped to the bounds).
  const ConfigAutomacaoEnsaio& valores() const { return valores_; }

  QLineEdit* campo_carga_disparo() const { return carga_disparo_; }
  QLineEdit* campo_tempo_confirmacao() const { return tempo_confirmacao_; }
  QLineEdit* campo_carga_zero() const { return carga_zero_; }
  QLineEdit* campo_tempo_rearme() const { return tempo_rearme_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }
  BotaoArredondado* botao_salvar() const { return salvar_; }

  // A number as the fields show it: the shortest text that reads back the same, decimal comma,
  // at least one decimal ("0,2", "1,5", "10,0").
  static QString texto_campo(double valor);

 private:
  void salvar();

  ApresentadorAviso aviso_;
  ConfigAutomacaoEnsaio valores_;
  QLineEdit* carga_disparo_ = nullptr;
  QLineEdit* tempo_confirmacao_ = nullptr;
  QLineEdit* carga_zero_ = nullptr;
  QLineEdit* tempo_rearme_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  BotaoArredondado* salvar_ = nullptr;
};

}  // namespace korva
