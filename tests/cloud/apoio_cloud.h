#pragma once
// What the cloud service's tests share: a transport that answers from a script and records what
// was asked, a secret storage that keeps secrets in memory (or refuses), and a data folder of
// their own.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/arquivo_json.h"
#include "cloud/cliente_http.h"
#include "cloud/cloud_sync.h"
#include "cloud/cofre_segredos.h"

namespace korva::teste {

class TransporteRoteiro : public http::TransporteHttp {
 public:
  using Roteiro = std::function<http::Resposta(const http::Pedido&)>;

  http::Resposta enviar(const http::Pedido& p) override {
    Roteiro r;
    {
      std::lock_guard t(m_);
      pedidos_.push_back(p);
      r = roteiro_;
    }
    if (!r) return responder(200, R"({"ok":true})");
    return r(p);
  }

  void definir(Roteiro r) {
    std::lock_guard t(m_);
    roteiro_ = std::move(r);
  }
  std::vector<http::Pedido> pedidos() const {
    std::lock_guard t(m_);
    return pedidos_;
  }
  // Requests to a path (the URL's end), in order.
  std::vector<http::Pedido> para(const std::string& fim) const {
    std::vector<http::Pedido> r;
    for (const auto& p : pedidos())
      if (p.url.size() >= fim.size() &&
          p.url.compare(p.url.size() - fim.size(), fim.size(), fim) == 0)
        r.push_back(p);
    return r;
  }
  void limpar() {
    std::lock_guard t(m_);
    pedidos_.clear();
  }

  static http::Resposta responder(long status, std::string corpo) {
    http::Resposta r;
    r.status = status;
    r.corpo = std::move(corpo);
    return r;
  }

 private:
  mutable std::mutex m_;
  std::vector<http::Pedido> pedidos_;
  Roteiro roteiro_;
};

inline std::optional<std::string> cabecalho(const http::Pedido& p, const std::string& nome) {
  for (const auto& [k, v] : p.cabecalhos)
    if (QString::fromStdString(k).compare(QString::fromStdString(nome), Qt::CaseInsensitive) == 0)
      return v;
  return std::nullopt;
}

// Keeps secrets in memory behind "mem:{n}" forms; `recusar` plays a computer with no storage.
class CofreMemoria : public CofreSegredos {
 public:
  std::optional<std::string> proteger(const std::string& segredo) override {
    std::lock_guard t(m_);
    if (recusar) return std::nullopt;
    const std::string forma = "mem:" + std::to_string(++n_);
    guardados_[forma] = segredo;
    return forma;
  }
  std::optional<std::string> ler(const std::string& forma) override {
    std::lock_guard t(m_);
    ++leituras;
    if (recusar_leitura) return std::nullopt;
    auto it = guardados_.find(forma);
    if (it == guardados_.end()) return std::nullopt;
    return it->second;
  }
  void apagar(const std::string& forma) override {
    std::lock_guard t(m_);
    guardados_.erase(forma);
  }
  std::size_t quantos() const {
    std::lock_guard t(m_);
    return guardados_.size();
  }
  bool recusar = false;
  bool recusar_leitura = false;  // a storage that no longer answers (locked, gone)
  int leituras = 0;

 private:
  mutable std::mutex m_;
  std::map<std::string, std::string> guardados_;
  int n_ = 0;
};

// Waits (generously) until `cond` holds; the tests assert the outcome, never the time.
inline bool esperar_ate(const std::function<bool()>& cond, double segundos = 10.0) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
  while (std::chrono::steady_clock::now() < fim) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

inline Json resposta_sessao(const std::string& token = "tok-1", const std::string& lab = "lab_1") {
  return Json{{"access_token", token},
              {"expires_at", "2027-02-01T00:00:00Z"},
              {"user", {{"id", "usr_1"}, {"email", "ana@lab.com.br"}}},
              {"organization", {{"id", "org_1"}}},
              {"lab", {{"id", lab}, {"name", "Laboratório Central"}}}};
}

inline std::string ler_texto(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

}  // namespace korva::teste
