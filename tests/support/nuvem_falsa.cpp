/*
 * Runs a Python peer as a child process and talks to it through a temporary state folder: JSON
 * files written here steer it, and the JSON-lines logs read back show what it received. The
 * constructor writes the account, picks the certificate arguments, starts the script and waits for
 * the port on its standard output; a port of zero means it is not usable. Certificates come from
 * the openssl command line, once per process, and are shared by the instances that use TLS.
 */
#include "support/nuvem_falsa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <cstdlib>
#include <memory>

namespace korva::teste {

namespace {

bool openssl(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("openssl", args);
  // A program that cannot start, a run over 30 seconds, a crash and a non-zero exit code all count
  // as failure, and the merged output goes into the warning.
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning("openssl %s: %s", qPrintable(args.join(' ')), p.readAll().constData());
    return false;
  }
  return true;
}

const QStringList CHAVE_EC = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes"};

// A leaf certificate signed by the test CA, for the names in `san`.
bool emitir(const QDir& d, const QString& nome, const QString& san, const QString& serie) {
  QFile ext(d.filePath(nome + ".ext"));
  if (!ext.open(QIODevice::WriteOnly)) return false;
  ext.write(QString("subjectAltName=%1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                .arg(san)
                .toUtf8());
  // Closing flushes the extensions to disk before the openssl process opens the file by name.
  ext.close();
  // Two steps: a key with a signing request, then the certificate issued from that request by the
  // CA. The second reads ca.pem and ca.key, so the CA must already exist in the folder.
  return openssl(QStringList{"req"} + CHAVE_EC +
                 QStringList{"-keyout", d.filePath(nome + ".key"), "-out",
                             d.filePath(nome + ".csr"), "-subj", "/CN=" + nome}) &&
         openssl({"x509", "-req", "-in", d.filePath(nome + ".csr"), "-CA", d.filePath("ca.pem"),
                  "-CAkey", d.filePath("ca.key"), "-set_serial", serie, "-days", "2", "-out",
                  d.filePath(nome + ".pem"), "-extfile", ext.fileName()});
}

CertificadosTeste fazer_certificados(const QTemporaryDir& dir) {
  CertificadosTeste c;
  if (!dir.isValid()) return c;
  const QDir d(dir.path());
  // The chain stops at the first failure, and the CA comes first because both emitir calls sign
  // with it. The self-signed certificate stands apart and needs no CA.
  const bool ok =
      openssl(QStringList{"req", "-x509"} + CHAVE_EC +
              QStringList{"-keyout", d.filePath("ca.key"), "-out", d.filePath("ca.pem"), "-days",
                          "2", "-subj", "/CN=Korva Teste CA", "-addext",
                          "basicConstraints=critical,CA:TRUE", "-addext",
                          "keyUsage=critical,keyCertSign,cRLSign"}) &&
      emitir(d, "servidor", "IP:127.0.0.1,DNS:localhost", "1001") &&
      emitir(d, "outro", "DNS:outro-servidor.invalid", "1002") &&
      openssl(QStringList{"req", "-x509"} + CHAVE_EC +
              QStringList{"-keyout", d.filePath("autoassinado.key"), "-out",
                          d.filePath("autoassinado.pem"), "-days", "2", "-subj", "/CN=localhost",
                          "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
  // After a failure the paths stay empty and ok stays false, so callers see either the full set or
  // nothing.
  if (!ok) return c;
  c.ca = d.filePath("ca.pem");
  c.servidor_cert = d.filePath("servidor.pem");
  c.servidor_chave = d.filePath("servidor.key");
  c.outro_host_cert = d.filePath("outro.pem");
  c.outro_host_chave = d.filePath("outro.key");
  c.autoassinado_cert = d.filePath("autoassinado.pem");
  c.autoassinado_chave = d.filePath("autoassinado.key");
  c.ok = true;
  return c;
}

std::vector<nlohmann::json> ler_linhas(const QString& caminho) {
  std::vector<nlohmann::json> r;
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return r;
  while (!f.atEnd()) {
    const QByteArray linha = f.readLine().trimmed();
    if (linha.isEmpty()) continue;
    // Parsing without exceptions turns a malformed line, such as one still being written, into a
    // discarded value that is skipped. A log that does not exist yet gives an empty list.
    auto j = nlohmann::json::parse(linha.toStdString(), nullptr, false);
    if (!j.is_discarded()) r.push_back(std::move(j));
  }
  return r;
}

}  // namespace

const CertificadosTeste& certificados_teste() {
  // Declared before the certificates and static as well, so the folder with the PEM files lasts
  // until the process ends.
  static QTemporaryDir dir;
  static const CertificadosTeste c = fazer_certificados(dir);
  return c;
}

VariavelAmbiente::VariavelAmbiente(const char* nome, const QString& valor) : nome_(nome) {
  // Kept apart from the value because qgetenv returns an empty array both for an unset variable
  // and for an empty one; the destructor needs to know which to restore.
  existia_ = qEnvironmentVariableIsSet(nome);
  antigo_ = qgetenv(nome);
  if (valor.isEmpty())
    qunsetenv(nome);
  else
    qputenv(nome, valor.toUtf8());
}

VariavelAmbiente::~VariavelAmbiente() {
  if (existia_)
    qputenv(nome_.constData(), antigo_);
  else
    qunsetenv(nome_.constData());
}

NuvemFalsa::NuvemFalsa(Certificado certificado) : NuvemFalsa(certificado, Conta{}) {}

NuvemFalsa::NuvemFalsa(Certificado certificado, const Conta& conta) {
  const auto& certs = certificados_teste();
  // Plain HTTP needs no certificates, so it goes on even when openssl failed. Returning early
  // leaves porta_ at zero, which makes ok() false.
  if (!estado_.isValid() || (certificado != Certificado::SemTls && !certs.ok)) return;
  nlohmann::json c = {{"email", conta.email.toStdString()},
                      {"password", conta.senha.toStdString()},
                      {"lab_id", conta.lab_id.toStdString()}};
  // The key is left out rather than sent empty, so the peer can tell that no token was chosen.
  if (!conta.token.isEmpty()) c["token"] = conta.token.toStdString();
  escrever_estado("conta.json", c);

  // Its standard input stays open while this process lives: a test killed by a time-out leaves no
  // peer behind.
  QStringList args = {caminho_nuvem_falsa(), "--porta",         "0", "--estado",
                      estado_.path(),        "--sair-com-stdin"};
  switch (certificado) {
    case Certificado::Valido:
      args << "--cert" << certs.servidor_cert << "--chave" << certs.servidor_chave;
      break;
    case Certificado::OutroHost:
      args << "--cert" << certs.outro_host_cert << "--chave" << certs.outro_host_chave;
      break;
    case Certificado::AutoAssinado:
      args << "--cert" << certs.autoassinado_cert << "--chave" << certs.autoassinado_chave;
      break;
    case Certificado::SemTls:
      args << "--http";
      break;
  }
  // Errors from the peer show up in the test's own output, while standard output stays readable
  // here for the port announcement.
  proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc_.start("/usr/bin/python3", args);
  if (!proc_.waitForStarted(5000)) return;
  QByteArray saida;
  QElapsedTimer t;
  t.start();
  // Output is accumulated because the announcement may arrive in pieces; the port is read only
  // once its newline is there. With "PORTA 43127\n", i is 0 and fim is 11, so five characters from
  // position 6 give 43127. If the peer exits or ten seconds pass first, porta_ stays zero.
  while (t.elapsed() < 10000 && proc_.state() == QProcess::Running) {
    if (proc_.waitForReadyRead(100)) saida += proc_.readAllStandardOutput();
    const int i = saida.indexOf("PORTA ");
    const int fim = saida.indexOf('\n', i);
    if (i >= 0 && fim > i) {
      porta_ = saida.mid(i + 6, fim - i - 6).trimmed().toInt();
      return;
    }
  }
}

NuvemFalsa::~NuvemFalsa() { parar(); }

void NuvemFalsa::parar() {
  // Safe to repeat: a peer that already ended is left alone. Otherwise it gets three seconds to
  // end by itself before it is killed.
  if (proc_.state() != QProcess::NotRunning) {
    proc_.terminate();
    if (!proc_.waitForFinished(3000)) {
      proc_.kill();
      proc_.waitForFinished(2000);
    }
  }
  // From here ok() is false, but the state folder lives as long as the object, so the logs can
  // still be read after stopping.
  porta_ = 0;
}

QString NuvemFalsa::url_base(const QString& host) const {
  // The scheme follows the arguments the process was started with, so no separate flag has to be
  // kept in step with the certificate choice.
  const bool tls = !proc_.arguments().contains("--http");
  return QString("%1://%2:%3").arg(tls ? "https" : "http", host).arg(porta_);
}

void NuvemFalsa::escrever_estado(const QString& nome, const nlohmann::json& conteudo) {
  // Written whole and renamed, so the peer never reads half a file.
  QSaveFile f(QDir(estado_.path()).filePath(nome));
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QByteArray::fromStdString(conteudo.dump()));
  f.commit();
}

void NuvemFalsa::definir_modo(const nlohmann::json& regras) {
  // Each call replaces the whole rule file, so earlier rules do not add up; rules that must hold
  // together go in one list.
  escrever_estado("modo.json", regras);
}

std::vector<nlohmann::json> NuvemFalsa::pedidos() const {
  // Reads the log from the beginning on each call, so the result also holds requests from earlier
  // steps of the same test.
  return ler_linhas(QDir(estado_.path()).filePath("pedidos.jsonl"));
}

std::vector<nlohmann::json> NuvemFalsa::eventos() const {
  return ler_linhas(QDir(estado_.path()).filePath("eventos.jsonl"));
}

std::vector<nlohmann::json> NuvemFalsa::ao_vivo() const {
  return ler_linhas(QDir(estado_.path()).filePath("ao_vivo.jsonl"));
}

std::vector<nlohmann::json> NuvemFalsa::falhas_esquema() const {
  return ler_linhas(QDir(estado_.path()).filePath("esquema_falhas.jsonl"));
}

// The name must match the logged key exactly. A missing header, a value that is not a string and a
// request without a header object all give an empty string.
std::string NuvemFalsa::cabecalho(const nlohmann::json& pedido, const std::string& nome) {
  const auto c = pedido.find("cabecalhos");
  if (c == pedido.end() || !c->is_object()) return {};
  const auto v = c->find(nome);
  return (v != c->end() && v->is_string()) ? v->get<std::string>() : std::string();
}

// KORVA_TESTS_DIR must be a string literal set by the build, since it is joined to the rest of the
// path at compile time.
QString caminho_nuvem_falsa() { return QStringLiteral(KORVA_TESTS_DIR "/peers/nuvem_falsa.py"); }

}  // namespace korva::teste
