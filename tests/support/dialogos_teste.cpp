#include "support/dialogos_teste.h"

#include <iostream>

namespace korva::teste {

void instalar_dialogos_de_teste() {
  definir_apresentador_dialogo([](QWidget*, const PedidoDialogo& p) {
    std::cerr << "[diálogo respondido com \"" << p.botoes.value(p.padrao).toStdString() << "\"] "
              << p.titulo.toStdString() << std::endl;
    return p.padrao;
  });
}

RoteiroDialogos::RoteiroDialogos(std::deque<int> respostas) : respostas_(std::move(respostas)) {
  definir_apresentador_dialogo([this](QWidget*, const PedidoDialogo& p) {
    pedidos_.push_back(p);
    if (respostas_.empty()) return p.padrao;
    const int r = respostas_.front();
    respostas_.pop_front();
    return r;
  });
}

RoteiroDialogos::~RoteiroDialogos() { instalar_dialogos_de_teste(); }

QStringList RoteiroDialogos::titulos() const {
  QStringList t;
  for (const PedidoDialogo& p : pedidos_) t << p.titulo;
  return t;
}

}  // namespace korva::teste
