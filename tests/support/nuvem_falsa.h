#pragma once
// Test support: the fake cloud service (tests/peers/nuvem_falsa.py) as a child process, HTTPS on
// 127.0.0.1 with certificates made by openssl for this test run.
//
//   teste::NuvemFalsa nuvem;                      // starts it; ASSERT_TRUE(nuvem.ok())
//   teste::VariavelAmbiente ca(http::VARIAVEL_CA, teste::certificados_teste().ca);
//   nuvem.url_base()                              // "https://127.0.0.1:<porta>"
//   nuvem.definir_modo({{"rota", "/api/v1/events"}, {"comportamento", "401"}});
//   nuvem.pedidos(), nuvem.eventos()              // what it received
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <vector>

namespace korva::teste {

// PEM files made once per test process: a CA; a server certificate it signed for 127.0.0.1 and
// localhost; one it signed for another name only; and a self-signed one for 127.0.0.1 and
// localhost that no CA vouches for.
struct CertificadosTeste {
  bool ok = false;
  QString ca;  // what KDX_KORVA_CA_FILE names in the tests
  QString servidor_cert, servidor_chave;
  QString outro_host_cert, outro_host_chave;
  QString autoassinado_cert, autoassinado_chave;
};
const CertificadosTeste& certificados_teste();

// Sets (or, with an empty value, removes) an environment variable for the scope.
class VariavelAmbiente {
 public:
  VariavelAmbiente(const char* nome, const QString& valor);
  ~VariavelAmbiente();
  VariavelAmbiente(const VariavelAmbiente&) = delete;
  VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

 private:
  QByteArray nome_, antigo_;
  bool existia_ = false;
};

class NuvemFalsa {
 public:
  enum class Certificado {
    Valido,        // signed by the test CA for 127.0.0.1 and localhost
    OutroHost,     // signed by the test CA for another name
    AutoAssinado,  // trusted by nobody
    SemTls,        // plain HTTP
  };
  // The account it accepts; empty fields keep the peer's defaults (see nuvem_falsa.py).
  struct Conta {
    QString email = "operador@laboratorio.test";
    QString senha = "senha-de-teste";
    QString token;  // when set, issued at sign-in and accepted without one
    QString lab_id = "lab-1";
  };

  explicit NuvemFalsa(Certificado certificado = Certificado::Valido);
  NuvemFalsa(Certificado certificado, const Conta& conta);
  ~NuvemFalsa();
  NuvemFalsa(const NuvemFalsa&) = delete;
  NuvemFalsa& operator=(const NuvemFalsa&) = delete;

  bool ok() const { return porta_ > 0; }
  int porta() const { return porta_; }
  // "https://<host>:<porta>" ("http://" for SemTls); the certificates name 127.0.0.1 and
  // localhost, so the two names are two hosts of the same peer.
  QString url_base(const QString& host = QStringLiteral("127.0.0.1")) const;
  QString pasta_estado() const { return estado_.path(); }

  // Hostile behaviour, read by the peer at every request: one rule or a list of rules
  // ({"rota", "comportamento", ...}); an empty array restores the normal answers.
  void definir_modo(const nlohmann::json& regras);
  void limpar_modo() { definir_modo(nlohmann::json::array()); }
  // Writes a file of the state folder (conta.json, amostras.json, desktop_sync.json).
  void escrever_estado(const QString& nome, const nlohmann::json& conteudo);

  // What the peer logged so far, in order: {"metodo", "caminho", "cabecalhos", "corpo", "porta"}.
  std::vector<nlohmann::json> pedidos() const;
  std::vector<nlohmann::json> eventos() const;  // the events received (with "duplicado")
  std::vector<nlohmann::json> ao_vivo() const;  // {"lab_id", "payload"}
  // The events and live payloads whose fields did not fit their schema: {"rota", "tipo", "falhas"}.
  std::vector<nlohmann::json> falhas_esquema() const;
  // The value of a header of a logged request ("" when absent); names in lower case.
  static std::string cabecalho(const nlohmann::json& pedido, const std::string& nome);

  void parar();

 private:
  QTemporaryDir estado_;
  QProcess proc_;
  int porta_ = 0;
};

// The peer's script.
QString caminho_nuvem_falsa();

}  // namespace korva::teste
