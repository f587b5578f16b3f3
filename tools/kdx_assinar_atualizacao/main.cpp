// kdx-assinar-atualizacao: signs an update manifest for the update server.
//
//   kdx-assinar-atualizacao --chave privada.pem manifesto.json [--saida assinado.json]
//   kdx-assinar-atualizacao --gerar-chave privada.pem
//   kdx-assinar-atualizacao --verificar assinado.json
//
// Signing checks the manifest's fields with the key's own public half, exactly as the program
// reads them, so a manifest the program would refuse is never published. --verificar checks a
// signed manifest against the key compiled into this build of the program.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "service/atualizador.h"
#include "service/chave_atualizacao.h"

namespace at = korva::atualizador;

namespace {

using Chave = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Returns the exit status for a failed operation, so callers can print the reason and leave in one
// statement; wrong usage exits with 2 instead.
int erro(const QString& texto) {
  std::fprintf(stderr, "kdx-assinar-atualizacao: %s\n", texto.toUtf8().constData());
  return 1;
}

int uso() {
  std::fputs(
      "Uso:\n"
      "  kdx-assinar-atualizacao --chave privada.pem manifesto.json [--saida assinado.json]\n"
      "  kdx-assinar-atualizacao --gerar-chave privada.pem\n"
      "  kdx-assinar-atualizacao --verificar assinado.json\n",
      stderr);
  return 2;
}

// readAll gives back whatever it got even when the device fails midway, so the file's error state
// is what tells an empty file from a failed read.
bool ler(const QString& caminho, QByteArray& dados) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return false;
  dados = f.readAll();
  return f.error() == QFile::NoError;
}

// A raw Ed25519 public key is 32 bytes. `n` goes in as the buffer's capacity, and a failed call
// yields an empty string.
std::string publica_de(EVP_PKEY* k) {
  std::string r(32, '\0');
  std::size_t n = r.size();
  if (EVP_PKEY_get_raw_public_key(k, reinterpret_cast<unsigned char*>(r.data()), &n) != 1)
    return {};
  return r;
}

// The public half as the C++ array of the program's key source.
void imprimir_publica(const std::string& publica) {
  std::printf("Chave pública (para src/service/chave_atualizacao_produto.cpp):\n");
  // Sixteen bytes to a row: i = 0 and i = 16 start with the indent, i = 15 and i = 31 end the
  // line, so a 32-byte key prints as two rows.
  for (std::size_t i = 0; i < publica.size(); ++i)
    std::printf("%s0x%02x,%s", i % 16 == 0 ? "    " : " ", static_cast<unsigned char>(publica[i]),
                i % 16 == 15 ? "\n" : "");
}

int gerar(const QString& caminho) {
  // QSaveFile replaces an existing target on commit, so without this check a private key already
  // in use would be lost.
  if (QFile::exists(caminho))
    return erro(QStringLiteral("%1 já existe; nada foi gravado").arg(caminho));
  EVP_PKEY* bruta = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &bruta) != 1)
    return erro(QStringLiteral("a chave não pôde ser gerada"));
  Chave k(bruta, EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // The null cipher and passphrase leave the PEM unencrypted; the file mode set below is what
  // limits who can read it.
  PEM_write_bio_PrivateKey(bio.get(), k.get(), nullptr, nullptr, 0, nullptr, nullptr);
  char* dados = nullptr;
  // `dados` points into the BIO's own buffer, so `bio` must stay alive until the write is done.
  const long n = BIO_get_mem_data(bio.get(), &dados);
  QSaveFile f(caminho);
  // The mode is narrowed before the key is written, and the target appears under its name only at
  // commit. Any failure in the chain leaves no file at `caminho`.
  if (!f.open(QIODevice::WriteOnly) ||
      !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      f.write(dados, n) != n || !f.commit())
    return erro(QStringLiteral("%1 não pôde ser gravado").arg(caminho));
  imprimir_publica(publica_de(k.get()));
  return 0;
}

int assinar(const QString& chave_pem, const QString& entrada, const QString& saida) {
  QByteArray pem, manifesto;
  if (!ler(chave_pem, pem)) return erro(QStringLiteral("%1 não pôde ser lido").arg(chave_pem));
  if (!ler(entrada, manifesto)) return erro(QStringLiteral("%1 não pôde ser lido").arg(entrada));
  // This BIO reads straight from `pem` without copying it, so `pem` must outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())),
                                                BIO_free);
  Chave k(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (!k || EVP_PKEY_get_id(k.get()) != EVP_PKEY_ED25519)
    return erro(QStringLiteral("%1 não é uma chave privada Ed25519 em PEM").arg(chave_pem));
  try {
    // The signature covers these canonical bytes and not the file's text, which is serialised
    // again below with its own indentation.
    const std::string bytes = at::bytes_canonicos_manifesto(manifesto.toStdString());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string assinatura(64, '\0');
    std::size_t n = assinatura.size();
    // Ed25519 takes no separate digest, hence the null digest argument, and OpenSSL signs it only
    // in one shot, with the whole message in a single EVP_DigestSign call.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &n,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
      return erro(QStringLiteral("a assinatura não pôde ser feita"));
    // The ordered variant keeps the fields in the order of the input. Assigning by key replaces a
    // signature already present instead of adding a second one.
    auto m = nlohmann::ordered_json::parse(manifesto.toStdString());
    m[at::CHAVE_ASSINATURA] = QByteArray::fromStdString(assinatura).toBase64().toStdString();
    const std::string texto = m.dump(2) + "\n";
    // The finished text is read back and checked with the key's own public half before anything is
    // output; a refusal throws, so neither stdout nor the file receives it.
    const auto lido = at::ler_manifesto_assinado(texto, publica_de(k.get()));
    if (saida.isEmpty()) {
      std::fwrite(texto.data(), 1, texto.size(), stdout);
    } else {
      QSaveFile f(saida);
      if (!f.open(QIODevice::WriteOnly) ||
          f.write(texto.data(), qint64(texto.size())) != qint64(texto.size()) || !f.commit())
        return erro(QStringLiteral("%1 não pôde ser gravado").arg(saida));
    }
    // The summary goes to stderr so that stdout carries nothing but the manifest and can be
    // redirected to a file.
    std::fprintf(stderr, "Manifesto da versão %s assinado (%lld bytes, SHA-256 %s).\n",
                 lido.versao.toUtf8().constData(), static_cast<long long>(lido.tamanho_bytes),
                 lido.sha256.toUtf8().constData());
    // A different key only causes a warning: the manifest has already been written and the status
    // is still 0.
    if (publica_de(k.get()) != at::chave_publica_atualizacao())
      std::fputs("Aviso: esta chave não é a que este programa traz compilada.\n", stderr);
    return 0;
  } catch (const at::AtualizacaoErro& e) {
    return erro(e.mensagem());
  } catch (const std::exception& e) {
    return erro(QString::fromUtf8(e.what()));
  }
}

// Needs no private key. The check uses the compiled-in public key, so a manifest signed with
// another key fails here even if `assinar` accepted it.
int verificar(const QString& entrada) {
  QByteArray manifesto;
  if (!ler(entrada, manifesto)) return erro(QStringLiteral("%1 não pôde ser lido").arg(entrada));
  try {
    const auto m =
        at::ler_manifesto_assinado(manifesto.toStdString(), at::chave_publica_atualizacao());
    std::printf("Assinatura válida: versão %s.\n", m.versao.toUtf8().constData());
    return 0;
  } catch (const at::AtualizacaoErro& e) {
    return erro(e.mensagem());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments().mid(1);
  if (a.size() == 2 && a[0] == u"--gerar-chave") return gerar(a[1]);
  if (a.size() == 2 && a[0] == u"--verificar") return verificar(a[1]);
  if ((a.size() == 3 || a.size() == 5) && a[0] == u"--chave") {
    if (a.size() == 5 && a[3] != u"--saida") return uso();
    // An empty `saida` makes `assinar` write to stdout.
    return assinar(a[1], a[2], a.size() == 5 ? a[4] : QString());
  }
  return uso();
}
