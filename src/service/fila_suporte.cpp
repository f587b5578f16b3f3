#include "service/fila_suporte.h"

#include <exception>

#include "platform/plataforma.h"

namespace korva::suporte {

FilaSuporte::FilaSuporte(ServicoSuporte& servico) : servico_(servico) {
  servico_.definir_cancelamento(&cancelar_);
  worker_ = std::thread([this] {
    plataforma::nomear_thread("korva-suporte");
    executar();
  });
}

FilaSuporte::~FilaSuporte() {
  parar();
  servico_.definir_cancelamento(nullptr);
}

bool FilaSuporte::enviar(Json relato, AoEnviar pronto) {
  std::lock_guard<std::mutex> l(trava_);
  if (parando_ || envio_.exchange(true)) return false;
  trabalhos_.push_back([this, relato = std::move(relato), pronto = std::move(pronto)] {
    Json resultado;
    QString erro;
    try {
      resultado = servico_.enviar_relato(relato);
    } catch (const std::exception& e) {
      erro = QString::fromUtf8(e.what());
    } catch (...) {
      erro = QStringLiteral("Falha inesperada ao enviar o chamado.");
    }
    envio_ = false;
    if (pronto) pronto(resultado, erro);
  });
  sinal_.notify_one();
  return true;
}

bool FilaSuporte::reenviar_pendentes(int limite, AoReenviar pronto) {
  std::lock_guard<std::mutex> l(trava_);
  if (parando_ || reenvio_.exchange(true)) return false;
  trabalhos_.push_back([this, limite, pronto = std::move(pronto)] {
    std::vector<Json> resultados;
    try {
      resultados = servico_.reenviar_pendentes(limite);
    } catch (...) {
      resultados.clear();  // an unexpected failure counts as no result
    }
    reenvio_ = false;
    if (pronto) pronto(resultados);
  });
  sinal_.notify_one();
  return true;
}

void FilaSuporte::executar() {
  for (;;) {
    std::function<void()> trabalho;
    {
      std::unique_lock<std::mutex> l(trava_);
      sinal_.wait(l, [this] { return parando_ || !trabalhos_.empty(); });
      if (parando_) return;
      trabalho = std::move(trabalhos_.front());
      trabalhos_.pop_front();
    }
    trabalho();
  }
}

void FilaSuporte::parar() {
  {
    std::lock_guard<std::mutex> l(trava_);
    if (parando_ && !worker_.joinable()) return;
    parando_ = true;
    trabalhos_.clear();
  }
  cancelar_ = true;
  sinal_.notify_all();
  if (worker_.joinable()) worker_.join();
}

}  // namespace korva::suporte
