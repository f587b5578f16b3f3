#pragma once
// The building blocks every report is assembled from: text styles and colours, the issuer, the
// page-one header, the footer, the standard label/value table, the equipment table and the
// authentication block (signature, verification code, QR code).
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/arquivo_json.h"
#include "base/registro_ensaio.h"
#include "reports/documento_pdf.h"
#include "reports/laudo_autenticacao.h"
#include "storage/registro_relatorios.h"

namespace korva::laudo {

using RegistroRelatorio = registro_relatorios::RegistroRelatorio;

// A report that cannot be made ("Ensaio não encontrado."); what() carries the operator's message.
// Database, numbering and file failures keep their own types (sql::ErroBanco,
// ErroRegistroRelatorio, pdf::ErroPdf), all std::runtime_error with a Portuguese message.
class ErroLaudo : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit ErroLaudo(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
  QString mensagem() const { return QString::fromUtf8(what()); }
};

// The reports folder ("laudos" in the data folder), created when missing.
QString PASTA_LAUDOS();

// A document laid out for the number it is given, and the path that number names it by.
struct DocumentoNumerado {
  QString caminho;
  pdf::DocumentoPdf documento;
};
// Numbers and writes a document of the kind for the tests: `montar` lays it out for a number;
// that number is registered only once the whole file is written beside its final name, so a
// document that cannot be written takes no number (and a later issue gets it). When another
// issue takes the number meanwhile, the document is laid out again with the next one. Returns
// the path. Throws what `montar`, the register (ErroRegistroRelatorio, sql::ErroBanco) and the
// file (pdf::ErroPdf) throw.
QString emitir_documento_numerado(
    const QString& tipo_relatorio, const std::vector<long long>& ids,
    const std::function<DocumentoNumerado(const RegistroRelatorio&)>& montar);

// Colours shared by all reports.
inline const QColor COR_REGRA_CABECALHO{0xE6, 0xB8, 0x00};
inline const QColor COR_CABECALHO_ESCURO{0x33, 0x33, 0x33};
inline const QColor COR_ROTULO{0xEE, 0xEE, 0xEE};
inline const QColor COR_GRADE{0xBB, 0xBB, 0xBB};
inline const QColor COR_GRADE_LISTA{0xAA, 0xAA, 0xAA};
inline const QColor COR_CABECALHO_RESUMO{0xF2, 0xC3, 0x00};
inline const QColor COR_GRADE_RESUMO{0x99, 0x99, 0x99};
inline const QColor COR_LINHA_ALTERNADA{0xF7, 0xF7, 0xF7};

// The text styles (standard fonts; size / leading in points).
struct Estilos {
  pdf::Estilo titulo, subtitulo, secao, normal, tabela, tabela_negrito, cabecalho_escuro,
      tabela_negrito_centro, valor_resultado, meta;
};
const Estilos& ESTILOS();
// A style with another size and leading (list tables in smaller print).
pdf::Estilo com_tamanho(pdf::Estilo estilo, double tamanho, double entrelinha);
pdf::Estilo centrado(pdf::Estilo estilo);

// A paragraph of `texto(valor)` in the style, its &, < and > escaped.
pdf::BlocoPtr p(const QString& valor, const pdf::Estilo& estilo);
// A section heading ("1. IDENTIFICAÇÃO DA AMOSTRA").
pdf::BlocoPtr secao(const QString& titulo);

// The issuer: the company profile when configured (re-read on every call), else the defaults.
Json carregar_dados_emissor();

// The image scaled by min(max_w / width, max_h / height) (enlarging a small one), or nothing
// when the path is empty or the file unreadable. Sizes in points.
pdf::BlocoPtr logo_flowable(const QString& caminho, double max_w = pdf::mm(34),
                            double max_h = pdf::mm(18));
pdf::BlocoPtr assinatura_flowable(const QString& caminho, double max_w = pdf::mm(52),
                                  double max_h = pdf::mm(16));

// The signature part of an authentication block, a centred one-column table `largura_mm` wide:
// the heading, the issuer's signature image fitted into `imagem_max_w` × `imagem_max_h`, the line
// and the responsible's name (or the notice that there is none), and the role and registration
// line (blank when neither is filled in).
pdf::Tabela criar_parte_assinatura(const Json& emissor, double largura_mm,
                                   const pdf::Estilo& negrito_c, const pdf::Estilo& texto_c,
                                   double imagem_max_w = pdf::mm(52),
                                   double imagem_max_h = pdf::mm(16));

// The page-one header: issuer (logo and lines) at the left, the report's title, number and issue
// time at the right, a yellow rule under it.
pdf::BlocoPtr criar_cabecalho(const QString& titulo_relatorio, const RegistroRelatorio& registro);

// The footer drawn on every page: a rule, the issuing line and "{numero} - Página {n} - KDX Korva".
std::function<void(QPainter&, const pdf::InfoPagina&)> criar_desenhador_rodape(
    const QString& numero_relatorio);

// The standard table of label/value pairs: rows of cells (plain text), the columns listed in
// `cinza_cols` in bold on grey, the others in table text. Widths in mm.
using LinhasTabela = std::vector<QStringList>;
pdf::BlocoPtr tabela_padrao(const LinhasTabela& dados, const std::vector<double>& col_widths_mm,
                            const std::vector<int>& cinza_cols = {0, 2});

// Appends the "Nº da NF" row when the test has an NF number.
void adicionar_linha_nf(LinhasTabela& linhas, const RegistroEnsaio& ensaio);

// The equipment of a saved test: its snapshot, or the current profile marked as legacy.
std::optional<Json> obter_equipamento(long long ensaio_id);

struct GrupoEquipamento {
  std::optional<Json> dados;  // the first test's record
  QStringList amostras;       // sample numbers (through `texto`) of every test with it
};
// One entry per distinct equipment fingerprint, in order of first appearance.
std::vector<GrupoEquipamento> agrupar_equipamentos(const std::vector<RegistroEnsaio>& ensaios);
// The same with each test's equipment from `equipamento_de` (many documents read in a row).
using BuscaEquipamento = std::function<std::optional<Json>(long long ensaio_id)>;
std::vector<GrupoEquipamento> agrupar_equipamentos(const std::vector<RegistroEnsaio>& ensaios,
                                                   const BuscaEquipamento& equipamento_de);

pdf::BlocoPtr criar_tabela_equipamento(const std::optional<Json>& dados,
                                       const std::optional<QStringList>& amostras = std::nullopt);

// The document identity the code and the QR text are made of.
IdentidadeDocumento identidade_documento(const RegistroRelatorio& registro,
                                         const QString& tipo_relatorio,
                                         const QStringList& amostras);
CodigoVerificacao gerar_codigo_verificacao(const RegistroRelatorio& registro,
                                           const QString& tipo_relatorio, const Json& emissor,
                                           const QStringList& amostras,
                                           const std::optional<Json>& equipamento);

// The QR code of `payload` drawn as vector graphics, exactly `tamanho` x `tamanho` points.
pdf::BlocoPtr criar_qr_flowable(const QString& payload, double tamanho = pdf::mm(24));

// The closing block: signature, verification code and QR code, kept on one page.
// `tipo_relatorio` "INDIVIDUAL" or "CONJUNTO".
pdf::BlocoPtr criar_bloco_autenticacao(const RegistroRelatorio& registro,
                                       const QString& tipo_relatorio, const QStringList& amostras,
                                       const std::optional<Json>& equipamento);

}  // namespace korva::laudo
