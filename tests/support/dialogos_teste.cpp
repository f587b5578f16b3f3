#include "support/dialogos_teste.h"

#include <iostream>

#include "run/dialogo_resultado_salvo.h"
#include "screens/acesso_admin.h"

namespace korva::teste {

namespace {

void responder_padrao() {
  definir_apresentador_dialogo([](QWidget*, const PedidoDialogo& p) {
    std::cerr << "[diálogo respondido com \"" << p.botoes.value(p.padrao).toStdString() << "\"] "
              << p.titulo.toStdString() << std::endl;
    return p.padrao;
  });
}

}  // namespace

void instalar_dialogos_de_teste() {
  responder_padrao();
  // The result dialog of a save is closed at once, as Escape would.
  definir_apresentador_resultado([](QWidget*, const ConfigDialogoResultado&) {
    std::cerr << "[resultado salvo fechado]" << std::endl;
    return EscolhaResultado{};
  });
  // A guarded action is refused, as if the password dialog were cancelled.
  acesso_admin::definir_apresentador_acesso([](QWidget*, const QString& titulo, const QString&) {
    std::cerr << "[acesso administrativo recusado] " << titulo.toStdString() << std::endl;
    return false;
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

// Only the message dialogs: a result presenter the test set stays.
RoteiroDialogos::~RoteiroDialogos() { responder_padrao(); }

QStringList RoteiroDialogos::titulos() const {
  QStringList t;
  for (const PedidoDialogo& p : pedidos_) t << p.titulo;
  return t;
}

}  // namespace korva::teste
