#pragma once
// The administrative password that guards the actions able to change or destroy results. It is
// kept in "admin_seguranca.json" in the data folder only as a salted PBKDF2-HMAC-SHA256 hash, with
// a recovery code (shown once, stored only as a hash) that can replace a forgotten password.
//
// Only a missing file means "no password yet". A file that is there but cannot be read, is not a
// JSON object, or holds a secret that cannot be decoded is damaged: nothing here overwrites it and
// nothing grants access through it, so damaging the file never opens the way to a new password.
#include <QString>
#include <stdexcept>
#include <utility>

#include "base/arquivo_json.h"

namespace korva::admin_seguranca {

inline constexpr int VERSAO_CONFIG = 2;
inline constexpr int ITERACOES_PBKDF2 = 310000;
inline constexpr int TAMANHO_SALT = 16;
inline constexpr int MINIMO_SENHA = 6;
inline constexpr int TAMANHO_HASH = 32;
inline constexpr const char* ALGORITMO = "PBKDF2-HMAC-SHA256";
inline constexpr const char* ARQUIVO_ADMIN = "admin_seguranca.json";
// A stored iteration count above this is not ours: the file is taken as damaged rather than
// freezing the window for minutes.
inline constexpr long long ITERACOES_MAXIMAS = 10'000'000;
// The 32 characters of a recovery code: A to Z without I and O, then 2 to 9.
inline constexpr const char* ALFABETO_RECUPERACAO = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Refusals and failures, with the operator's message in Portuguese.
class SegurancaErro : public std::runtime_error {
 public:
  explicit SegurancaErro(const QString& mensagem)
      : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
  const QString& mensagem() const { return mensagem_; }

 private:
  QString mensagem_;
};

// The file: "admin_seguranca.json" in the data folder, or the path set for tests.
QString caminho_arquivo();
void definir_caminho_arquivo(const QString& caminho);  // empty: back to the data folder's

// New hashes are derived with this many iterations (ITERACOES_PBKDF2 by default). Only tests
// lower it, to keep flows through several dialogs quick; 0 restores the default.
void definir_iteracoes_teste(int iteracoes);
int iteracoes_atuais();

enum class EstadoArquivo { Ausente, Valido, Danificado };
struct SituacaoArquivo {
  EstadoArquivo estado = EstadoArquivo::Ausente;
  Json dados = Json::object();  // the file's object when valid
  QString mensagem;             // why it is damaged, in the operator's words; empty otherwise
  QString causa;                // the reason alone ("o conteúdo não é JSON válido")
};
// Reads and checks the file. A damaged file's message begins "O arquivo de segurança
// administrativa está danificado" and names the file and what to do.
SituacaoArquivo situacao_arquivo();
// The file when it is there but damaged (so access stays blocked), for the start-up report.
std::optional<ArquivoIlegivel> arquivo_ilegivel();

// Whether a password, or a recovery code, is configured. A damaged file answers true to both:
// it is never taken for a fresh installation.
bool senha_configurada();
bool recuperacao_configurada();

// (ok, message): the length (in characters) is tested first, then "only blanks".
std::pair<bool, QString> validar_nova_senha(const QString& senha);

// Sets the password (validated; refused with the validation message). `preservar_recuperacao`
// carries the recovery code of the current file over. Throws SegurancaErro on refusal, on a
// damaged file and on a write failure.
void definir_senha(const QString& senha, bool preservar_recuperacao = true);
// The first password of the installation and its recovery code, written together; returns the
// code in clear. Refused when a password is already configured.
QString criar_senha_com_recuperacao(const QString& senha);

// False without a configured password, on a damaged file and on any mismatch.
bool verificar_senha(const QString& senha);
// Refuses with "Senha atual incorreta." when `senha_atual` does not verify; keeps the recovery
// code.
void alterar_senha(const QString& senha_atual, const QString& nova_senha);

// A new recovery code replacing the current one; returns it in clear (it is stored only hashed).
QString gerar_codigo_recuperacao();
bool verificar_codigo_recuperacao(const QString& codigo);
// Refuses with "Código de recuperação inválido."; otherwise sets the new password and returns a
// new recovery code, which replaces the one used (both in one write).
QString redefinir_senha_com_recuperacao(const QString& codigo, const QString& nova_senha);

// "KDX-XXXX-XXXX-XXXX-XXXX", each X a secure random choice from ALFABETO_RECUPERACAO.
QString novo_codigo_recuperacao();
// Upper case, only letters and digits kept: what is hashed and compared.
QString normalizar_codigo(const QString& codigo);

// PBKDF2-HMAC-SHA256 over the UTF-8 bytes of `texto`, TAMANHO_HASH bytes.
QByteArray derivar(const QString& texto, const QByteArray& salt, int iteracoes);

}  // namespace korva::admin_seguranca
