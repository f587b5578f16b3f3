/*
 * Backs signed-update tests with one OpenSSL Ed25519 pair per process, used on both sides of the
 * check. The manifest helper signs with the private half, and the definition of the update key
 * accessor at the end returns the public half of that same pair, so the two agree without any key
 * stored on disk.
 */
#include "support/chave_atualizacao_teste.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QByteArray>
#include <memory>
#include <stdexcept>

#include "service/atualizador.h"
#include "service/chave_atualizacao.h"

namespace korva {

namespace teste {

ParEd25519::ParEd25519() {
  EVP_PKEY* k = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
  // The checks run in order, so key generation is reached only with an initialised context. A
  // throw here means the destructor never runs, and chave_ is assigned only once a key exists.
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &k) != 1)
    throw std::runtime_error("par Ed25519 não gerado");
  chave_ = k;
}

ParEd25519::~ParEd25519() { EVP_PKEY_free(static_cast<EVP_PKEY*>(chave_)); }

std::string ParEd25519::publica() const {
  std::string r(32, '\0');
  std::size_t n = r.size();
  EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(chave_),
                              reinterpret_cast<unsigned char*>(r.data()), &n);
  return r;
}

std::string ParEd25519::assinar(const std::string& mensagem) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string r(64, '\0');
  std::size_t n = r.size();
  // Ed25519 does its own hashing, so no digest is named and the whole message goes through a
  // single call.
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(chave_)) !=
          1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(r.data()), &n,
                     reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size()) != 1)
    throw std::runtime_error("assinatura não feita");
  return r;
}

std::string ParEd25519::privada_pem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), static_cast<EVP_PKEY*>(chave_), nullptr, nullptr, 0, nullptr,
                           nullptr);
  char* dados = nullptr;
  // The pointer refers to memory owned by the BIO, so the text is copied into the string before
  // the BIO is freed on return.
  const long n = BIO_get_mem_data(bio.get(), &dados);
  return std::string(dados, static_cast<std::size_t>(n));
}

const ParEd25519& chave_teste() {
  static const ParEd25519 par;
  return par;
}

std::string assinar_manifesto(const nlohmann::ordered_json& manifesto, const ParEd25519& par) {
  nlohmann::ordered_json m = manifesto;
  const std::string bytes = atualizador::bytes_canonicos_manifesto(m.dump());
  const std::string assinatura = par.assinar(bytes);
  // The signature is added to the copy only after the bytes were computed, so it does not cover
  // itself. Its 64 raw bytes become 88 Base64 characters.
  m[atualizador::CHAVE_ASSINATURA] = QByteArray::fromStdString(assinatura).toBase64().toStdString();
  return m.dump(2);
}

}  // namespace teste

std::string_view atualizador::chave_publica_atualizacao() {
  // The returned view needs storage that outlives the call, hence the static string.
  static const std::string chave = teste::chave_teste().publica();
  return chave;
}

}  // namespace korva
