#pragma once
// The one worker every support post goes through: a ticket being sent and a resend pass never
// run at the same time, so no ticket is posted twice at once and no write of its state is lost to
// another. Results come back on the worker; the screen hands them to the UI thread itself.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "service/suporte.h"

namespace korva::suporte {

class FilaSuporte {
 public:
  // The outcome of a send, or the message of a ticket that could not even be written.
  using AoEnviar = std::function<void(const Json& resultado, const QString& erro)>;
  using AoReenviar = std::function<void(const std::vector<Json>& resultados)>;

  explicit FilaSuporte(ServicoSuporte& servico);
  ~FilaSuporte();  // parar()
  FilaSuporte(const FilaSuporte&) = delete;
  FilaSuporte& operator=(const FilaSuporte&) = delete;

  // Queues the ticket; false (nothing queued) while another send is waiting or running.
  bool enviar(Json relato, AoEnviar pronto);
  // Queues a resend pass of at most `limite` tickets; false while another pass is waiting or
  // running.
  bool reenviar_pendentes(int limite, AoReenviar pronto);
  bool reenvio_em_andamento() const { return reenvio_.load(); }
  bool envio_em_andamento() const { return envio_.load(); }

  // Stops what is running (a post in progress is cancelled), drops what waits, joins. Callbacks
  // of dropped work are not called.
  void parar();

 private:
  void executar();

  ServicoSuporte& servico_;
  std::mutex trava_;
  std::condition_variable sinal_;
  std::deque<std::function<void()>> trabalhos_;
  std::atomic<bool> envio_{false}, reenvio_{false};
  std::atomic<bool> cancelar_{false};
  bool parando_ = false;
  std::thread worker_;
};

}  // namespace korva::suporte
