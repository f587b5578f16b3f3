#pragma once
// The program's own message boxes: a dark card in the palette, the title in the colour of its
// kind, the buttons as the rest of the program draws them. Every warning, error and question goes
// through `mostrar_dialogo`, so a test (or an unattended run) can answer them without a modal
// window ever opening.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace korva {

class BotaoArredondado;

enum class TipoDialogo { Informacao, Aviso, Erro, Pergunta };

struct PedidoDialogo {
  TipoDialogo tipo = TipoDialogo::Aviso;
  QString titulo;
  QString texto;
  QStringList botoes = {QStringLiteral("OK")};  // left to right
  int padrao = 0;     // the button Return answers, focused when the dialog opens
  int cancelar = -1;  // the answer of Escape and of closing the window (-1: the default one)
  int perigo = -1;    // the button drawn as the dangerous choice, if any
};

// Shows the dialog over `pai` and returns the index of the chosen button.
using ApresentadorDialogo = std::function<int(QWidget* pai, const PedidoDialogo&)>;
// Replaces how dialogs are shown (empty: the real modal dialog again).
void definir_apresentador_dialogo(ApresentadorDialogo apresentador);
int mostrar_dialogo(QWidget* pai, const PedidoDialogo& pedido);

// One "OK" button.
void avisar(QWidget* pai, const QString& titulo, const QString& texto,
            TipoDialogo tipo = TipoDialogo::Aviso);
// Returns true for `sim`. The default answer (Return, Escape, closing) is `nao` unless
// `padrao_sim`.
bool perguntar(QWidget* pai, const QString& titulo, const QString& texto,
               const QString& sim = QStringLiteral("Sim"),
               const QString& nao = QStringLiteral("Não"), bool padrao_sim = false);

// The real dialog; `exec()` returns the chosen button's index.
class DialogoKorva : public QDialog {
  Q_OBJECT
 public:
  DialogoKorva(QWidget* pai, const PedidoDialogo& pedido);
  const std::vector<BotaoArredondado*>& botoes() const { return botoes_; }
  int resposta() const { return resposta_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void reject() override;  // Escape and the window's close button

 private:
  void responder(int indice);

  PedidoDialogo pedido_;
  std::vector<BotaoArredondado*> botoes_;
  int resposta_ = -1;
};

}  // namespace korva
