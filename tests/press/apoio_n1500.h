#pragma once
// Test support for the N1500 link: a scripted client behind the client factory, the stand-in
// indicator on a pty, and polling helpers.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "press/comunicacao_n1500.h"
#include "support/pty_par.h"

namespace korva::teste {

// Polls `condicao` every 5 ms for up to `ms`.
inline bool esperar_ate(const std::function<bool()>& condicao, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (condicao()) return true;
    QThread::msleep(5);
  }
  return condicao();
}

inline PortaSerialInfo porta_cp210x(const QString& device) {
  PortaSerialInfo p;
  p.device = device;
  p.vid = 0x10C4;
  p.pid = 0xEA60;
  return p;
}

inline void gravar_texto(const QString& caminho, const QByteArray& texto) {
  QSaveFile f(caminho);
  f.open(QIODevice::WriteOnly);
  f.write(texto);
  f.commit();
}

inline Json ler_json(const QString& caminho) {
  QFile f(caminho);
  f.open(QIODevice::ReadOnly);
  return Json::parse(f.readAll().toStdString(), nullptr, false);
}

// What the scripted clients do and what they saw, shared between the test and every client the
// factory makes (possibly on the worker thread).
struct Roteiro {
  std::mutex m;
  // Per port: whether it opens, and what a read gives (nothing = failure). Ports not listed
  // open and fail to read.
  std::map<QString, bool> abre;
  std::map<QString, std::optional<LeituraPV>> leitura;
  QString erro_leitura = QStringLiteral("TempoEsgotado: falso");
  std::vector<ConfigN1500> criados;  // configuration of every client made, in order
  std::vector<QString> lidas;        // port of every read attempt, in order
  // Optional pauses (the slow clients of the stop tests) and a count of calls in progress.
  std::atomic<int> pausa_leitura_ms{0};
  std::atomic<int> pausa_fechar_ms{0};
  std::atomic<int> leituras_em_curso{0};
  std::atomic<int> fechamentos_em_curso{0};

  std::vector<QString> portas_criadas() {
    std::lock_guard t(m);
    std::vector<QString> r;
    for (const auto& c : criados) r.push_back(c.porta);
    return r;
  }
};

class ClienteRoteirizado : public ClienteN1500 {
 public:
  ClienteRoteirizado(std::shared_ptr<Roteiro> r, ConfigN1500 c)
      : r_(std::move(r)), config_(std::move(c)) {}
  bool conectar() override {
    std::lock_guard t(r_->m);
    auto it = r_->abre.find(config_.porta);
    aberto_ = it == r_->abre.end() || it->second;
    erro_ = aberto_ ? QString()
                    : QStringLiteral(
                          "A porta serial foi aberta sem resposta Modbus "
                          "válida ou não pôde ser aberta.");
    return aberto_;
  }
  void desconectar() override {
    if (aberto_ && r_->pausa_fechar_ms > 0) {
      ++r_->fechamentos_em_curso;
      QThread::msleep(r_->pausa_fechar_ms);
      --r_->fechamentos_em_curso;
    }
    aberto_ = false;
  }
  bool conectado() const override { return aberto_; }
  std::optional<LeituraPV> ler_pv() override {
    if (r_->pausa_leitura_ms > 0) {
      ++r_->leituras_em_curso;
      QThread::msleep(r_->pausa_leitura_ms);
      --r_->leituras_em_curso;
    }
    std::lock_guard t(r_->m);
    r_->lidas.push_back(config_.porta);
    auto it = r_->leitura.find(config_.porta);
    std::optional<LeituraPV> l = it == r_->leitura.end() ? std::nullopt : it->second;
    if (l) l->valor_tf = aplicar_casas_decimais(l->bruto_int16, config_.casas_decimais);
    erro_ = l ? QString() : r_->erro_leitura;
    return l;
  }
  QString ultimo_erro() const override { return erro_; }
  const ConfigN1500& config() const override { return config_; }

 private:
  std::shared_ptr<Roteiro> r_;
  ConfigN1500 config_;
  bool aberto_ = false;
  QString erro_;
};

inline FabricaClienteN1500 fabrica_roteirizada(std::shared_ptr<Roteiro> r) {
  return [r](const ConfigN1500& c) -> std::unique_ptr<ClienteN1500> {
    {
      std::lock_guard t(r->m);
      r->criados.push_back(c);
    }
    return std::make_unique<ClienteRoteirizado>(r, c);
  };
}

inline LeituraPV leitura(int bruto) {
  LeituraPV l;
  l.bruto_uint16 = bruto & 0xFFFF;
  l.bruto_int16 = converter_int16(bruto);
  l.valor_tf = aplicar_casas_decimais(l.bruto_int16, 2);
  return l;
}

// The stand-in indicator (tests/peers/n1500_peer.py) on the far end of a pty pair, steered by a
// control file.
class PeerN1500 {
 public:
  PeerN1500(const QString& porta, const QString& controle, int valor, int endereco = 1)
      : porta_(porta), controle_(controle), valor_(valor), endereco_(endereco) {
    iniciar();
  }
  bool ok() const { return proc_ && pronto_; }
  void iniciar() {
    proc_ = std::make_unique<Processo>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{caminho_peer_pymodbus(), "--porta", porta_, "--valor", QString::number(valor_),
                    "--endereco", QString::number(endereco_), "--controle", controle_});
    pronto_ = proc_->iniciado() && proc_->esperar_saida("PRONTO", 10000);
  }
  void parar() {
    if (proc_) proc_->parar();
    pronto_ = false;
  }
  // Sets register 0 and the answering mode, and waits until the peer has taken them (it echoes
  // each new control with its version number).
  bool definir(int valor, const QString& modo = QStringLiteral("normal")) {
    valor_ = valor;
    return controlar({{"valor", valor}, {"modo", modo.toStdString()}});
  }
  // Any control of the peer (see its header: "contar", "atraso_s", "atrasar"...).
  bool controlar(Json j) {
    j["n"] = ++versao_;
    gravar_texto(controle_, QByteArray::fromStdString(j.dump()));
    return proc_->esperar_saida(QStringLiteral("\"n\": %1").arg(versao_).toUtf8(), 5000);
  }
  QByteArray saida() { return proc_ ? proc_->saida() : QByteArray(); }

 private:
  QString porta_, controle_;
  int valor_, endereco_;
  std::unique_ptr<Processo> proc_;
  bool pronto_ = false;
  int versao_ = 0;
};

}  // namespace korva::teste
