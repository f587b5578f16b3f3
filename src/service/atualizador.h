#pragma once
// The program updates itself from the maker's update server: a manifest that the maker signed
// (Ed25519, checked with the public key compiled into the program) names the newer version and its
// installer's size and SHA-256; the installer is streamed to disk and checked; the data folder is
// copied into a consistent backup ZIP; a small command script waits for the program to close,
// runs the installer silently and starts the program again. No widgets; blocking calls run on a
// worker thread.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korva::atualizador {

inline constexpr const char* PRODUTO = "KDX Korva";
inline constexpr const char* CANAL = "stable";
inline constexpr const char* URL_PADRAO = "https://atualizacoes.kdxkorva.com.br/updates/stable";
inline constexpr const char* VARIAVEL_URL = "KDX_KORVA_UPDATE_URL";
inline constexpr std::int64_t MAX_DOWNLOAD_BYTES = 524288000;  // 500 MiB
inline constexpr int MAX_BACKUPS = 7;
inline constexpr std::size_t LIMITE_MANIFESTO = 262144;
inline constexpr long PRAZO_CONSULTA_MS = 8000;
inline constexpr long PRAZO_DOWNLOAD_MS = 30000;  // without a byte arriving
inline constexpr std::size_t BLOCO_DOWNLOAD = 1024u * 1024u;
inline constexpr const char* PASTA_ATUALIZACOES = "atualizacoes";
inline constexpr const char* PASTA_BACKUPS = "backups";
// The manifest's key that carries the signature (Base64 of the 64 bytes); it is not signed itself.
inline constexpr const char* CHAVE_ASSINATURA = "signature";

class AtualizacaoErro : public std::runtime_error {
 public:
  explicit AtualizacaoErro(const QString& mensagem)
      : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
  const QString& mensagem() const { return mensagem_; }

 private:
  QString mensagem_;
};

struct ManifestoAtualizacao {
  QString produto;
  QString versao;
  QString instalador_url;
  QString sha256;  // lower case
  std::int64_t tamanho_bytes = 0;
  QStringList notas;  // at most 8
  bool obrigatoria = false;
  QString publicada_em;
};

// True when `disponivel` is strictly newer; an invalid version throws "Versão inválida: {v}".
bool versao_mais_nova(const QString& disponivel, const QString& instalada);

// KDX_KORVA_UPDATE_URL (trimmed) when set, otherwise the built-in URL.
QString endpoint_atualizacoes();

// The bytes the signature covers: the manifest object without its signature key, keys sorted,
// compact, UTF-8 as is. Throws AtualizacaoErro when `manifesto` is not a JSON object.
std::string bytes_canonicos_manifesto(std::string_view manifesto_json);

// Checks the manifest's signature with the raw 32-byte Ed25519 public key `chave`, then reads and
// validates its fields in the order the operator's messages follow. Throws AtualizacaoErro.
ManifestoAtualizacao ler_manifesto_assinado(std::string_view corpo, std::string_view chave);

// The manifest of a newer version, or nothing when the server offers nothing newer.
std::optional<ManifestoAtualizacao> consultar_atualizacao(
    const QString& versao_instalada, const std::optional<QString>& url = std::nullopt,
    long prazo_ms = PRAZO_CONSULTA_MS);

using Progresso = std::function<void(std::int64_t recebidos, std::int64_t esperados)>;

// The path of the verified installer in the updates folder (reused when already there and valid).
QString baixar_instalador(const ManifestoAtualizacao& manifesto, const Progresso& progresso = {},
                          long prazo_silencio_ms = PRAZO_DOWNLOAD_MS,
                          const std::atomic<bool>* cancelar = nullptr);

// The folder of the program's own files: the parent of the data folder.
QString pasta_aplicativo();
QString pasta_atualizacoes();
QString pasta_backups();

// Free space where the backup goes, asked of the system; tests put another answer behind it.
using ConsultaEspacoLivre = std::function<std::uintmax_t(const std::filesystem::path&)>;

// The backup ZIP of the data folder; its path. Throws "Não foi possível criar o backup de
// segurança: {erro}".
QString criar_backup_dados(const QString& versao_instalada, const QString& proxima_versao,
                           const ConsultaEspacoLivre& espaco_livre = {});

// The online backup of the database `origem` into the new file `destino`, in bounded steps under
// one read transaction: one consistent moment of it even while other processes write. Throws
// std::runtime_error with SQLite's text.
void copiar_banco_consistente(const QString& origem, const QString& destino);

// The command script (ASCII, CR LF): waits while the process `pid` with the image name of
// `aplicativo` is listed, runs the installer silently with its log, starts the program again and
// exits with the installer's code. Throws "Um dos caminhos contém caracteres incompatíveis com o
// atualizador." for a path cmd.exe cannot carry safely.
std::string roteiro_instalacao(const QString& instalador, const QString& aplicativo,
                               const QString& log, std::int64_t pid);

struct Agendamento {
  QString backup;
  QString roteiro;
};

// What agendar_instalacao runs on: the system's, unless a test says otherwise.
struct AmbienteInstalacao {
  bool windows;
  // Starts the script through the command interpreter; the error's text, or nothing.
  std::function<std::optional<QString>(const QString& roteiro)> iniciar_roteiro;
  ConsultaEspacoLivre espaco_livre;
  static AmbienteInstalacao do_sistema();
};

// Makes the backup and writes "aplicar_{versão}.cmd" without starting it, so the caller can look
// once more at whether a test began before it lets the program close. Throws AtualizacaoErro.
Agendamento preparar_instalacao(
    const QString& instalador, const QString& versao_instalada, const QString& proxima_versao,
    std::optional<std::int64_t> pid = std::nullopt,
    const std::optional<QString>& executavel = std::nullopt,
    const AmbienteInstalacao& ambiente = AmbienteInstalacao::do_sistema());
// Starts a prepared script: "Não foi possível iniciar o instalador: {erro}" on failure.
void iniciar_instalacao(const Agendamento& agendamento,
                        const AmbienteInstalacao& ambiente = AmbienteInstalacao::do_sistema());

// Prepares and starts at once. Throws AtualizacaoErro.
Agendamento agendar_instalacao(
    const QString& instalador, const QString& versao_instalada, const QString& proxima_versao,
    std::optional<std::int64_t> pid = std::nullopt,
    const std::optional<QString>& executavel = std::nullopt,
    const AmbienteInstalacao& ambiente = AmbienteInstalacao::do_sistema());

}  // namespace korva::atualizador
