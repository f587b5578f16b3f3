#pragma once
// The company profile: the organisation that runs the program and issues the reports (as distinct
// from the client of each test), kept in "perfil_empresa.json" in the data folder, with its logo
// and graphic signature stored under fixed names in the user assets folder.
//
// A picked image is only read and kept in memory (ImagemImportada); the stored picture is replaced
// when the profile is saved, so cancelling the window leaves what the reports show as it was.
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/caminhos.h"

namespace korva::perfil_empresa {

inline constexpr const char* ARQUIVO_PERFIL = "perfil_empresa.json";
inline constexpr const char* LOGO_PADRAO = "logo_empresa.png";
inline constexpr const char* ASSINATURA_PADRAO = "assinatura_responsavel.png";

// Every field as empty text, in the file's order.
const Json& PERFIL_PADRAO();

QString caminho_perfil(const QString& pasta_dados = caminhos::PASTA_DADOS());
QString pasta_assets_usuario(const QString& pasta_dados = caminhos::PASTA_DADOS());

// Creates the data folder and its "assets" subfolder when missing.
bool garantir_pastas(const QString& pasta_dados = caminhos::PASTA_DADOS());

// The defaults overlaid with every key of the file. A missing, unreadable or malformed file gives
// the defaults and is left as it is. Never fails.
Json carregar_perfil(const QString& pasta_dados = caminhos::PASTA_DADOS());
// The same, and whether the file is there but could not be read.
Carregado<Json> ler_perfil(const QString& pasta_dados = caminhos::PASTA_DADOS());

enum class TipoImagem { logo, assinatura };

// A picked picture, read and converted, not yet written anywhere.
struct ImagemImportada {
  TipoImagem tipo = TipoImagem::logo;
  QImage imagem;  // RGBA
};

// Reads a picked file (PNG, JPEG, BMP, WebP...) for the given slot. Nothing is written. On failure
// returns nothing and says why in Portuguese in `erro`.
std::optional<ImagemImportada> importar_imagem(const QString& arquivo, TipoImagem tipo,
                                               QString* erro = nullptr);

// Where an imported picture of the slot is stored, relative to the data folder
// ("assets/logo_empresa.png").
QString caminho_relativo_imagem(TipoImagem tipo);

struct ResultadoSalvar {
  std::optional<Json> perfil;  // the written mapping, when the save went through
  QString erro;                // why it did not, in Portuguese
  QString copia_preservada;    // where a stored file that could not be read was kept; "" if none
};

// Writes the defaults overlaid with `perfil` (`criado_em` kept from the current file or set to
// now, `atualizado_em` = now), and stores each pending picture as PNG at its fixed path. All or
// nothing: on any failure the previous profile file and pictures are left byte for byte as they
// were. A stored profile that cannot be read is first kept beside itself as
// "{arquivo}.{AAAAMMDD-HHMMSS}.corrompido" (nothing is written when that copy fails).
ResultadoSalvar salvar_perfil(const Json& perfil,
                              const std::vector<ImagemImportada>& pendentes = {},
                              const QString& pasta_dados = caminhos::PASTA_DADOS());

// The record the window saves from its fields: every text trimmed, `uf` upper-cased and cut to 2
// characters, `cnpj` masked, only the editable fields (keys of the old file are not carried over).
Json montar_perfil(const Json& campos);

// A field as text: a string as it is, anything else (missing, null, number, list) as empty.
QString texto_campo(const Json& perfil, const char* campo);

QString somente_digitos(const QString& valor);
// The CNPJ mask 00.000.000/0000-00 applied progressively to the first 14 digits.
QString formatar_cnpj(const QString& valor);
// The CNPJ check-digit test: 14 digits, not all equal, both check digits right.
bool validar_cnpj(const QString& valor);

// The CNPJ field after a key release: its masked text, and the cursor moved to the end whenever
// the masked text differs from what was typed (kept otherwise).
struct CampoCnpj {
  QString texto;
  int cursor = 0;
};
CampoCnpj mascarar_cnpj_digitado(const QString& texto, int cursor);

// Whether the trade name is not blank. A null or empty profile stands for the stored one.
bool perfil_configurado(const Json& perfil = Json(),
                        const QString& pasta_dados = caminhos::PASTA_DADOS());

// The usable absolute path of a stored image path. Only a bare file name or "assets/{nome}" (either
// slash) is accepted, and that name is looked for in the user assets folder ("assets" of the data
// folder), then in the "assets" folder of the resources. Anything else (an absolute or UNC path,
// "..", another folder) and a name found in neither folder give empty.
QString resolver_caminho_imagem(const QString& caminho, const QString& pasta_dados,
                                const QString& pasta_recursos);
QString caminho_logo_absoluto(const Json& perfil,
                              const QString& pasta_dados = caminhos::PASTA_DADOS());
QString caminho_assinatura_absoluto(const Json& perfil,
                                    const QString& pasta_dados = caminhos::PASTA_DADOS());

// The issuer snapshot: the fields from `nome_fantasia` to `signature_path` (missing ones as empty
// text) plus `capturado_em` = now. A null or empty profile stands for the stored one.
Json snapshot_perfil(const Json& perfil = Json(),
                     const QString& pasta_dados = caminhos::PASTA_DADOS());

// A picture made ready for display: cropped to its non-transparent pixels and shrunk (never
// enlarged) to fit `limites`. A null image for a null one.
QImage ajustar_para_exibicao(const QImage& imagem, QSize limites);

// The profile's logo / signature ready for display, or a null image when there is none or it
// cannot be read.
QImage carregar_logo(const Json& perfil, QSize limites = QSize(180, 72),
                     const QString& pasta_dados = caminhos::PASTA_DADOS());
QImage carregar_assinatura(const Json& perfil, QSize limites = QSize(220, 72),
                           const QString& pasta_dados = caminhos::PASTA_DADOS());

}  // namespace korva::perfil_empresa
