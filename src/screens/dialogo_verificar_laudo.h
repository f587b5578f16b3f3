#pragma once
// "VERIFICAR LAUDO": the operator types a report's verification code or pastes its QR text and
// reads whether this computer issued that document. A small modal window over the history.
#include <QDialog>

#include "reports/verificacao_laudo.h"

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace korva {

class BotaoArredondado;

class DialogoVerificarLaudo : public QDialog {
  Q_OBJECT
 public:
  explicit DialogoVerificarLaudo(QWidget* pai);

  // Checks what the entry holds and shows the answer (Enter in the entry does the same).
  void verificar();
  // The colour (a `COR_*` value) the answer of that kind is shown in.
  static const char* cor_situacao(verificacao_laudo::Situacao situacao);

  QPlainTextEdit* entrada() const { return entrada_; }
  BotaoArredondado* botao_verificar() const { return verificar_; }
  BotaoArredondado* botao_fechar() const { return fechar_; }
  QLabel* titulo_resposta() const { return titulo_resposta_; }
  QLabel* detalhes_resposta() const { return detalhes_resposta_; }
  QFrame* caixa_resposta() const { return caixa_resposta_; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  QPlainTextEdit* entrada_ = nullptr;
  BotaoArredondado* verificar_ = nullptr;
  BotaoArredondado* fechar_ = nullptr;
  QFrame* caixa_resposta_ = nullptr;
  QLabel* titulo_resposta_ = nullptr;
  QLabel* detalhes_resposta_ = nullptr;
};

}  // namespace korva
