#pragma once
// Dialogs under test: nothing modal ever opens. By default every dialog is answered with its
// default button and logged; a test that expects dialogs scripts the answers and reads back what
// was asked.
#include <QStringList>
#include <deque>
#include <vector>

#include "widgets/dialogos.h"

namespace korva::teste {

// The default of every test binary (installed by the shared main); the result dialog of a
// save is closed at once.
void instalar_dialogos_de_teste();

class RoteiroDialogos {
 public:
  // `respostas`: the button index given to each dialog in turn; once used up, the default.
  explicit RoteiroDialogos(std::deque<int> respostas = {});
  ~RoteiroDialogos();
  RoteiroDialogos(const RoteiroDialogos&) = delete;
  RoteiroDialogos& operator=(const RoteiroDialogos&) = delete;

  void responder(int indice) { respostas_.push_back(indice); }
  const std::vector<PedidoDialogo>& pedidos() const { return pedidos_; }
  QStringList titulos() const;

 private:
  std::deque<int> respostas_;
  std::vector<PedidoDialogo> pedidos_;
};

}  // namespace korva::teste
