#pragma once
// The equipment profile: the permanent identity of the press (maker, model, capacity, serial,
// calibration certificate), kept in "perfil_equipamento.json" in the data folder. Reading never
// fails; the traceability snapshot stored with every saved test is taken from it.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/arquivo_json.h"

namespace korva {

inline constexpr const char* ARQUIVO_PERFIL = "perfil_equipamento.json";

// The profile's fields, in the file's order, with their defaults.
const Json& PERFIL_PADRAO();

// The maker's models and their nominal capacity (tf), in the order of the model list.
struct ModeloPrensa {
  const char* nome;
  double capacidade_tf;
};
inline constexpr ModeloPrensa MODELOS[] = {
    {"TRV 70t", 70},      {"TRV 100t", 100},      {"TRV 150t", 150}, {"TRV 200t", 200},
    {"TRV PLUS 70t", 70}, {"TRV PLUS 100t", 100}, {"TRL 100t", 100}, {"TRL 150t", 150},
    {"TRL 200t", 200},    {"TRL PLUS 100t", 100},
};
// Older model names, translated when a profile is read.
struct ModeloLegado {
  const char* antigo;
  const char* atual;
};
inline constexpr ModeloLegado MODELOS_LEGADOS[] = {
    {"TRL100T", "TRL 100t"}, {"TRL150T", "TRL 150t"}, {"TRL200T", "TRL 200t"}};

// The profile file in the data folder.
QString caminho_perfil_equipamento();

// A profile that could not be written; the message is the operator's.
class PerfilEquipamentoErro : public std::runtime_error {
 public:
  explicit PerfilEquipamentoErro(const QString& mensagem)
      : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
  const QString& mensagem() const { return mensagem_; }

 private:
  QString mensagem_;
};

// The capacity (tf) of a model of the table; nothing for any other name.
std::optional<double> capacidade_modelo(const QString& modelo);

// The stored profile: every field of PERFIL_PADRAO, the file's value where it has one (unchanged),
// the default otherwise; a legacy model name becomes the current one with that model's capacity.
// A missing, unreadable or malformed file gives the defaults. Never fails.
Json carregar_perfil(const QString& caminho = caminho_perfil_equipamento());
// The same, and whether the file is there but could not be read.
Carregado<Json> ler_perfil_equipamento(const QString& caminho = caminho_perfil_equipamento());

// A copy of the profile for traceability: every field of PERFIL_PADRAO in its order (the
// profile's value, or the default when missing) plus `capturado_em` = now, local ISO 8601 to the
// second. A null or empty profile stands for the stored one.
Json snapshot_perfil(const Json& perfil);

// Writes the profile whole: the defaults overlaid with the given record's keys that belong to
// PERFIL_PADRAO (other keys dropped; keys not given take their defaults, so pass a whole record),
// `criado_em` kept from the stored file (now when it had none), `atualizado_em` = now. The file
// is replaced atomically: on failure PerfilEquipamentoErro is thrown and the old file is intact.
// A stored file that cannot be read is first kept beside itself as
// "{arquivo}.{AAAAMMDD-HHMMSS}.corrompido" (nothing is written when that copy fails).
// Returns the record as stored.
Json salvar_perfil(const Json& perfil, const QString& caminho = caminho_perfil_equipamento());

// Puts a clock in place of the system's for the save times (empty: the system clock again).
void definir_relogio_perfil(std::function<QDateTime()> relogio);

// One line: "{modelo} · Série {serie}" (+ " · Cert. {certificado}" when there is one), or
// "{modelo} · número de série não cadastrado"; the model "PRENSA KDX" when blank. A null or empty
// profile stands for the stored one.
QString resumo_perfil(const Json& perfil = Json());

// True when the model and the serial number, as text and trimmed, are both non-empty. A null or
// empty profile stands for the stored one.
bool perfil_configurado(const Json& perfil);

// A field of the profile as text (not trimmed): a string as it is, a number or a yes/no as
// written, null, missing or a list/object as empty.
QString texto_perfil(const Json& perfil, const char* campo);

// The picture files each model of the table may have, tried in this order: the name in upper
// case + ".png", the same with blanks as "-", that one in lower case.
struct ArquivosImagemModelo {
  QString modelo;
  QStringList arquivos;
};
const std::vector<ArquivosImagemModelo>& ARQUIVOS_IMAGENS_MODELOS();
// The candidates of a model: its entry of the table, or "{modelo}.png" (trimmed; "Prensa KDX"
// for a blank name) for any other.
QStringList arquivos_imagem_modelo(const QString& modelo);
// The name the operator should give the model's picture: its first candidate.
QString nome_arquivo_imagem_recomendado(const QString& modelo);
// Letters and digits only, lower case: "TRL-100T" and "trl 100t" both give "trl100t".
QString normalizar_nome_modelo(const QString& texto);

// Where the pictures are looked for, in order: the "prensas" subfolder of the resources, then the
// resources folder itself.
QStringList pastas_imagens_modelos();
// The model's picture: the first candidate found folder by folder, else the first picture file
// (.bmp .jpg .jpeg .webp .png, any case) of a folder, in listing order, whose base name
// normalises as the model does. Empty when there is none, or the model is blank or is not a plain
// name (a folder part, a drive: "../../x" finds nothing).
QString caminho_imagem_modelo(const QString& modelo,
                              const QStringList& pastas = pastas_imagens_modelos());
// The model's picture cropped to its non-transparent pixels and fitted into max_w x max_h (never
// enlarged). A null image when there is none or it cannot be read.
QImage carregar_imagem_modelo(const QString& modelo, int max_w = 480, int max_h = 300,
                              const QStringList& pastas = pastas_imagens_modelos());

}  // namespace korva
