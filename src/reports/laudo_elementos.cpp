/*
 * Builds the shared parts of a report and issues the finished document under a registered number.
 * Most builders turn a registration record, issuer data or equipment JSON into `pdf::BlocoPtr`
 * blocks styled by the one shared `ESTILOS()` table, and the caller places those blocks on its
 * pages. `emitir_documento_numerado` drives the issue: it proposes a number, has the caller lay
 * the document out with it, prepares the file, and confirms the number before confirming the file.
 * The header and the authentication block each load the issuer for themselves, while the
 * signature, code and QR text within that block share a single reading.
 */
#include "reports/laudo_elementos.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <exception>

#include "base/caminhos.h"
#include "reports/laudo_formato.h"
#include "settings/perfil_empresa.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva::laudo {

using pdf::Alinhamento;
using pdf::mm;

namespace {

// Fields not given here, such as `max_linhas` and the spacing before and after, keep the defaults
// of `pdf::Estilo`; callers that need them set them on the returned copy.
pdf::Estilo estilo(const char* fonte, double tamanho, double entrelinha,
                   QColor cor = QColor(0, 0, 0), Alinhamento alinhamento = Alinhamento::esquerda) {
  pdf::Estilo e;
  e.fonte = QString::fromLatin1(fonte);
  e.tamanho = tamanho;
  e.entrelinha = entrelinha;
  e.cor = cor;
  e.alinhamento = alinhamento;
  return e;
}

// Reads a field as trimmed text, with one empty result for a non-object, a missing key, a null and
// a blank string, so callers need a single `isEmpty()` test. A value that is not a string is
// written as its JSON text: the number 12 gives "12".
QString campo(const Json& dados, const char* chave) {
  if (!dados.is_object() || !dados.contains(chave)) return {};
  const Json& v = dados.at(chave);
  if (v.is_null()) return {};
  return (v.is_string() ? QString::fromStdString(v.get<std::string>())
                        : QString::fromStdString(v.dump()))
      .trimmed();
}

// Unlike `campo`, this keeps the JSON type and gives a null value when there is no record or key,
// leaving it to `texto` and `valor_unidade` to decide how a number or an absent value is printed.
Json valor(const std::optional<Json>& dados, const char* chave) {
  if (!dados || !dados->is_object() || !dados->contains(chave)) return Json();
  return dados->at(chave);
}

// A one-column table of centred cells; the signature and QR parts of the authentication block.
pdf::Tabela coluna_centrada(double largura_mm) {
  pdf::Tabela t;
  t.larguras_mm = {largura_mm};
  t.centrar_vertical = true;
  t.alinhamento = Alinhamento::centro;
  return t;
}

pdf::Celula celula_centrada(pdf::Blocos blocos) {
  return pdf::celula(std::move(blocos), Alinhamento::centro);
}

}  // namespace

QString PASTA_LAUDOS() {
  const QString pasta = caminhos::PASTA_DADOS() + QStringLiteral("/laudos");
  // `mkpath` creates missing parent folders too and leaves an existing folder as it is, so this
  // can run on every call.
  QDir().mkpath(pasta);
  return pasta;
}

QString emitir_documento_numerado(
    const QString& tipo_relatorio, const std::vector<long long>& ids,
    const std::function<DocumentoNumerado(const RegistroRelatorio&)>& montar) {
  // Each lost race means another number was taken meanwhile; a handful is already implausible.
  constexpr int TENTATIVAS = 8;
  // The loop has no end condition: it leaves by returning the path, by the throw after the eighth
  // lost number, or by an exception from one of the calls.
  for (int tentativa = 1;; ++tentativa) {
    const RegistroRelatorio proposta = registro_relatorios::propor_numero(tipo_relatorio, ids);
    // The layout is redone on each pass because the number is part of the document and of its
    // path, so one laid out for a lost number cannot be reused.
    DocumentoNumerado d = montar(proposta);
    // Preparing comes before the number is confirmed: if it throws, `confirmar_numero` is never
    // reached. The file itself is confirmed last, so a pass that loses its number drops `gravacao`
    // unconfirmed.
    pdf::GravacaoPdf gravacao = d.documento.preparar(d.caminho);
    if (registro_relatorios::confirmar_numero(proposta)) {
      gravacao.confirmar();
      return d.caminho;
    }
    if (tentativa == TENTATIVAS)
      throw registro_relatorios::ErroRegistroRelatorio(
          "Não foi possível reservar um número para o relatório: outros relatórios estão sendo "
          "emitidos ao mesmo tempo. Tente novamente.");
  }
}

const Estilos& ESTILOS() {
  // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. The
  // reference stays valid until the program ends, so callers may hold it; to vary a style they
  // work on a copy, as `com_tamanho` and `centrado` do.
  static const Estilos e = [] {
    Estilos s;
    s.titulo = estilo("Helvetica-Bold", 16, 18);
    s.subtitulo = estilo("Helvetica", 7.8, 9.4, QColor(0x55, 0x55, 0x55));
    s.secao = estilo("Helvetica-Bold", 10.2, 12, QColor(0x22, 0x22, 0x22));
    s.secao.espaco_antes = 4;
    s.secao.espaco_depois = 4;
    s.normal = estilo("Helvetica", 8.2, 10.2);
    s.tabela = estilo("Helvetica", 7.5, 9);
    s.tabela_negrito = estilo("Helvetica-Bold", 7.5, 9);
    s.cabecalho_escuro = estilo("Helvetica-Bold", 7.5, 9, Qt::white, Alinhamento::centro);
    s.tabela_negrito_centro = estilo("Helvetica-Bold", 7.5, 9, Qt::black, Alinhamento::centro);
    s.valor_resultado = estilo("Helvetica-Bold", 12.5, 15, Qt::black, Alinhamento::centro);
    s.meta = estilo("Helvetica", 7.5, 9, QColor(0x55, 0x55, 0x55), Alinhamento::centro);
    // Text in boxes that cannot break across pages (the header's cells, table cells) is cut
    // with "…" after a few lines, so no typed text makes a box taller than a page or pushes
    // the header onto the footer; a long list of sample numbers still fits whole.
    s.titulo.max_linhas = 2;
    s.subtitulo.max_linhas = 3;
    // The list holds pointers because a list of `Estilo` values would hold copies, and the limit
    // would never reach `s`.
    for (pdf::Estilo* e :
         {&s.tabela, &s.tabela_negrito, &s.cabecalho_escuro, &s.tabela_negrito_centro, &s.meta})
      e->max_linhas = 40;
    s.valor_resultado.max_linhas = 3;
    return s;
  }();
  return e;
}

// Taking the style by value leaves the shared one untouched, and everything else it carries, such
// as colour and line limit, goes along with the new size.
pdf::Estilo com_tamanho(pdf::Estilo e, double tamanho, double entrelinha) {
  e.tamanho = tamanho;
  e.entrelinha = entrelinha;
  return e;
}

pdf::Estilo centrado(pdf::Estilo e) {
  e.alinhamento = Alinhamento::centro;
  return e;
}

pdf::BlocoPtr p(const QString& valor, const pdf::Estilo& e) {
  // `pdf::paragrafo` reads markup such as `<b>`, so plain text has to be escaped or a typed "<"
  // could be taken as the start of a tag. Text that needs markup must call `paragrafo` directly
  // and escape only the inserted values.
  return pdf::paragrafo(pdf::escapar(texto(valor)), e);
}

pdf::BlocoPtr secao(const QString& titulo) { return p(titulo, ESTILOS().secao); }

Json carregar_dados_emissor() {
  try {
    const Json perfil = perfil_empresa::carregar_perfil();
    if (!perfil_empresa::perfil_configurado(perfil)) return dados_emissor_padrao();
    QString logo, assinatura;
    // The logo and the signature are resolved in separate inner blocks, so a failure in one leaves
    // just that path empty. Without them the outer handler would replace the whole configured
    // profile with the defaults.
    try {
      logo = perfil_empresa::caminho_logo_absoluto(perfil);
    } catch (const std::exception&) {
    }
    try {
      assinatura = perfil_empresa::caminho_assinatura_absoluto(perfil);
    } catch (const std::exception&) {
    }
    return montar_dados_emissor(perfil, logo, assinatura);
  } catch (const std::exception&) {
    return dados_emissor_padrao();
  }
}

namespace {
// Returns null for a blank path, a path that is not a file, or an image that cannot be decoded;
// callers must test for it before adding the block.
pdf::BlocoPtr imagem_ajustada(const QString& caminho, double max_w, double max_h) {
  if (caminho.trimmed().isEmpty() || !QFileInfo(caminho).isFile()) return nullptr;
  QImageReader leitor(caminho);
  const QImage img = leitor.read();
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) return nullptr;
  // The picture's own pixels are its size in points, as a 72 dpi image would be placed.
  const double w = img.width(), h = img.height();
  // The smaller ratio makes both sides fit and keeps the proportions: a 200 × 50 image in a 100 ×
  // 50 box gives min(0.5, 1) = 0.5 and is placed at 100 × 25.
  const double fator = std::min(max_w / w, max_h / h);
  return pdf::imagem(img, w * fator, h * fator);
}
}  // namespace

pdf::BlocoPtr logo_flowable(const QString& caminho, double max_w, double max_h) {
  return imagem_ajustada(caminho, max_w, max_h);
}

pdf::BlocoPtr assinatura_flowable(const QString& caminho, double max_w, double max_h) {
  return imagem_ajustada(caminho, max_w, max_h);
}

pdf::BlocoPtr criar_cabecalho(const QString& titulo_relatorio, const RegistroRelatorio& registro) {
  const Estilos& s = ESTILOS();
  const Json emissor = carregar_dados_emissor();
  const QStringList linhas = montar_linhas_emissor(emissor);

  pdf::Blocos esquerda;
  // The gap is added only together with the logo, so without one the issuer's lines start at the
  // top of the cell's content.
  if (auto logo = logo_flowable(campo(emissor, "logo_absoluto"))) {
    esquerda.push_back(logo);
    esquerda.push_back(pdf::espaco(mm(1.2)));
  }
  // The first issuer line is set as the large title and the rest as subtitles, so the order given
  // by `montar_linhas_emissor` decides which line stands out.
  for (int i = 0; i < linhas.size(); ++i)
    esquerda.push_back(p(linhas[i], i == 0 ? s.titulo : s.subtitulo));

  pdf::Blocos direita;
  pdf::Estilo titulo = estilo("Helvetica-Bold", 12.2, 14, Qt::black, Alinhamento::centro);
  titulo.max_linhas = 6;
  direita.push_back(p(titulo_relatorio, titulo));
  direita.push_back(pdf::espaco(mm(1.2)));
  // This goes straight to `paragrafo` because `p` would escape the `<b>` tags as well; the number
  // is therefore escaped here by hand.
  direita.push_back(pdf::paragrafo(
      QStringLiteral("<b>RELATÓRIO Nº %1</b>").arg(pdf::escapar(texto(registro.numero_relatorio))),
      s.meta));
  direita.push_back(p(QStringLiteral("Emissão: ") + formatar_emissao(registro.criado_em), s.meta));

  pdf::Tabela t;
  // The two columns add up to 174 mm, the full width also used by the equipment table (36 + 51 +
  // 36 + 51) and the signature part. A 210 mm page less the footer's two 18 mm margins gives the
  // same figure.
  t.larguras_mm = {112, 62};
  t.linhas = {{pdf::celula(esquerda), pdf::celula(direita)}};
  t.centrar_vertical = true;
  t.margem_base = 7;
  t.linha_abaixo_pt = 1.5;
  t.cor_linha_abaixo = COR_REGRA_CABECALHO;
  return pdf::tabela(std::move(t));
}

std::function<void(QPainter&, const pdf::InfoPagina&)> criar_desenhador_rodape(
    const QString& numero_relatorio) {
  // The number is captured by value because the drawing function is called after this one has
  // returned, when the caller's string may be gone.
  return [numero_relatorio](QPainter& pintor, const pdf::InfoPagina& pagina) {
    const double esquerda = mm(18), direita = pagina.largura - mm(18);
    const double y_linha = pagina.altura - mm(14);
    const double y_texto = pagina.altura - mm(9);
    // Saving and restoring the painter keeps the grey rule's pen from affecting whatever is drawn
    // next.
    pintor.save();
    pintor.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 0.5));
    pintor.drawLine(QLineF(esquerda, y_linha, direita, y_linha));
    pintor.restore();
    const QColor cinza(0x66, 0x66, 0x66);
    pdf::desenhar_texto(pintor,
                        QStringLiteral("Relatório emitido pela empresa usuaria do KDX Korva"),
                        QStringLiteral("Helvetica"), 7, cinza, QPointF(esquerda, y_texto));
    pdf::desenhar_texto(
        pintor,
        QStringLiteral("%1 - Página %2 - KDX Korva").arg(numero_relatorio).arg(pagina.numero),
        QStringLiteral("Helvetica"), 7, cinza, QPointF(direita, y_texto), Alinhamento::direita);
  };
}

pdf::BlocoPtr tabela_padrao(const LinhasTabela& dados, const std::vector<double>& col_widths_mm,
                            const std::vector<int>& cinza_cols) {
  const Estilos& s = ESTILOS();
  pdf::Tabela t;
  t.larguras_mm = col_widths_mm;
  t.grade_pt = 0.4;
  t.cor_grade = COR_GRADE;
  t.centrar_vertical = true;
  t.margem_esquerda = t.margem_direita = 5;
  t.margem_topo = t.margem_base = 4;
  for (const QStringList& linha : dados) {
    std::vector<pdf::Celula> celulas;
    for (int c = 0; c < linha.size(); ++c) {
      // `cinza_cols` holds zero-based column positions applied to every row, so the default {0, 2}
      // suits rows ordered label, value, label, value. A row in another order would have its
      // values shaded as labels.
      const bool rotulo = std::find(cinza_cols.begin(), cinza_cols.end(), c) != cinza_cols.end();
      pdf::Celula cel;
      cel.conteudo.push_back(p(linha[c], rotulo ? s.tabela_negrito : s.tabela));
      if (rotulo) cel.fundo = COR_ROTULO;
      celulas.push_back(std::move(cel));
    }
    t.linhas.push_back(std::move(celulas));
  }
  return pdf::tabela(std::move(t));
}

void adicionar_linha_nf(LinhasTabela& linhas, const RegistroEnsaio& ensaio) {
  // A number made only of spaces counts as absent and adds no row. The row has four cells to match
  // the label/value layout of `tabela_padrao`.
  if (ensaio.numero_nf.trimmed().isEmpty()) return;
  linhas.push_back({QStringLiteral("Nº da NF"), texto(ensaio.numero_nf),
                    QStringLiteral("Rastreabilidade"),
                    QStringLiteral("Informado no cadastro da amostra")});
}

std::optional<Json> obter_equipamento(long long ensaio_id) {
  return rastreabilidade_equipamento::obter_equipamento_ensaio(ensaio_id, true);
}

std::vector<GrupoEquipamento> agrupar_equipamentos(const std::vector<RegistroEnsaio>& ensaios) {
  return agrupar_equipamentos(ensaios, obter_equipamento);
}

std::vector<GrupoEquipamento> agrupar_equipamentos(const std::vector<RegistroEnsaio>& ensaios,
                                                   const BuscaEquipamento& equipamento_de) {
  std::vector<GrupoEquipamento> grupos;
  // Runs parallel to `grupos`: the fingerprint at an index belongs to the group at that index, so
  // both must grow together. Tests 1, 2 and 3 with fingerprints X, Y and X give two groups,
  // holding samples 1 and 3, then sample 2.
  std::vector<QStringList> digitais;
  for (const RegistroEnsaio& e : ensaios) {
    std::optional<Json> dados = equipamento_de(e.id);
    // The fingerprint has to be taken before `dados` is moved into a new group below.
    const QStringList digital = fingerprint_equipamento(dados);
    const auto it = std::find(digitais.begin(), digitais.end(), digital);
    if (it == digitais.end()) {
      digitais.push_back(digital);
      grupos.push_back({std::move(dados), {texto(e.numero_amostra)}});
    } else {
      grupos[static_cast<std::size_t>(it - digitais.begin())].amostras.push_back(
          texto(e.numero_amostra));
    }
  }
  return grupos;
}

pdf::BlocoPtr criar_tabela_equipamento(const std::optional<Json>& dados,
                                       const std::optional<QStringList>& amostras) {
  // An absent list, an empty one and one of blank names all end up as "-"; samples 12 and 13 print
  // as "12, 13". The rows are the same with no equipment record, since `valor` then supplies null
  // for each field.
  QString lista = amostras ? amostras->join(QStringLiteral(", ")) : QString();
  if (lista.trimmed().isEmpty()) lista = QStringLiteral("-");
  const LinhasTabela linhas = {
      {QStringLiteral("Fabricante"), texto(valor(dados, "fabricante")), QStringLiteral("Modelo"),
       texto(valor(dados, "modelo"))},
      {QStringLiteral("Número de série"), texto(valor(dados, "numero_serie")),
       QStringLiteral("Capacidade nominal"),
       valor_unidade(valor(dados, "capacidade_tf"), QStringLiteral("tf"), 0)},
      {QStringLiteral("Certificado de calibração"),
       texto(valor(dados, "certificado_calibracao_numero")), QStringLiteral("Data da calibração"),
       texto(valor(dados, "certificado_calibracao_data"))},
      {QStringLiteral("Validade / próxima calibração"),
       texto(valor(dados, "certificado_calibracao_validade")),
       QStringLiteral("Laboratório / calibradora"), texto(valor(dados, "laboratorio_calibracao"))},
      {QStringLiteral("Rastreabilidade"), rastreabilidade_equipamento::origem_legivel(dados),
       QStringLiteral("Amostra(s)"), lista},
  };
  return tabela_padrao(linhas, {36, 51, 36, 51});
}

IdentidadeDocumento identidade_documento(const RegistroRelatorio& registro,
                                         const QString& tipo_relatorio,
                                         const QStringList& amostras) {
  return IdentidadeDocumento{registro.numero_relatorio, registro.criado_em, tipo_relatorio,
                             amostras};
}

CodigoVerificacao gerar_codigo_verificacao(const RegistroRelatorio& registro,
                                           const QString& tipo_relatorio, const Json& emissor,
                                           const QStringList& amostras,
                                           const std::optional<Json>& equipamento) {
  return gerar_codigo_verificacao(identidade_documento(registro, tipo_relatorio, amostras), emissor,
                                  equipamento);
}

pdf::BlocoPtr criar_qr_flowable(const QString& payload, double tamanho) {
  // The matrix is computed once, here, and moved into the drawing function. If none could be made,
  // the block still takes up its full square but draws nothing.
  auto matriz = gerar_matriz_qr(payload);
  return pdf::desenho(tamanho, tamanho, [matriz = std::move(matriz), tamanho](QPainter& pintor) {
    if (!matriz) return;
    // Smoothing is switched off so that the edges of the modules stay sharp and no faint seams
    // show between neighbouring dark ones.
    pintor.setRenderHint(QPainter::Antialiasing, false);
    desenhar_qr(pintor, *matriz, QRectF(0, 0, tamanho, tamanho));
  });
}

pdf::Tabela criar_parte_assinatura(const Json& emissor, double largura_mm,
                                   const pdf::Estilo& negrito_c, const pdf::Estilo& texto_c,
                                   double imagem_max_w, double imagem_max_h) {
  pdf::Tabela assinatura = coluna_centrada(largura_mm);
  assinatura.margem_topo = assinatura.margem_base = 2;
  assinatura.linhas.push_back(
      {celula_centrada({p(QStringLiteral("ASSINATURA DO RESPONSÁVEL"), negrito_c)})});
  pdf::BlocoPtr imagem =
      assinatura_flowable(campo(emissor, "assinatura_absoluto"), imagem_max_w, imagem_max_h);
  // Without a usable image, a 10 mm space takes its row, so the name below does not move up
  // against the heading.
  assinatura.linhas.push_back({celula_centrada({imagem ? imagem : pdf::espaco(mm(10))})});
  const QString responsavel = campo(emissor, "responsavel");
  if (responsavel.isEmpty()) {
    assinatura.linhas.push_back({celula_centrada(
        {p(QStringLiteral("Responsável não cadastrado no Perfil da Empresa"), negrito_c)})});
  } else {
    // The signature line over the name.
    const double largura_linha = mm(80);
    // The flat cap ends the line exactly at 80 mm. With a pen 0.6 wide, centring it at 0.3 puts
    // its upper edge at 0, inside the 2.5 point block.
    auto linha = pdf::desenho(largura_linha, 2.5, [largura_linha](QPainter& pintor) {
      pintor.setPen(QPen(QColor(0x77, 0x77, 0x77), 0.6, Qt::SolidLine, Qt::FlatCap));
      pintor.drawLine(QLineF(0, 0.3, largura_linha, 0.3));
    });
    assinatura.linhas.push_back({celula_centrada({linha, p(responsavel, negrito_c)})});
  }
  // Only the filled-in details are collected, so the separator appears just between two of them:
  // role "Engenheiro" and registration "123" give "Engenheiro - Registro: 123", and either one
  // alone has no dash.
  QStringList detalhes;
  if (const QString cargo = campo(emissor, "cargo"); !cargo.isEmpty()) detalhes << cargo;
  if (const QString registro_prof = campo(emissor, "registro_profissional");
      !registro_prof.isEmpty())
    detalhes << QStringLiteral("Registro: ") + registro_prof;
  // A blank line keeps the block's height the same whether or not the details are filled in.
  assinatura.linhas.push_back({celula_centrada(
      {pdf::paragrafo(detalhes.isEmpty() ? QStringLiteral("&nbsp;")
                                         : pdf::escapar(detalhes.join(QStringLiteral(" - "))),
                      texto_c)})});
  return assinatura;
}

pdf::BlocoPtr criar_bloco_autenticacao(const RegistroRelatorio& registro,
                                       const QString& tipo_relatorio, const QStringList& amostras,
                                       const std::optional<Json>& equipamento) {
  const Estilos& s = ESTILOS();
  const pdf::Estilo negrito_c = centrado(s.tabela_negrito);
  const pdf::Estilo texto_c = centrado(s.tabela);
  // One reading of the issuer feeds the signature, the code and the QR text alike.
  const Json emissor = carregar_dados_emissor();
  const IdentidadeDocumento documento = identidade_documento(registro, tipo_relatorio, amostras);
  // The code must exist before the QR text, which includes it. Both are built from the same
  // identity, issuer and equipment; passing different data to one of them would make the printed
  // code disagree with the QR content.
  const CodigoVerificacao codigo = laudo::gerar_codigo_verificacao(documento, emissor, equipamento);
  const QString payload = montar_payload_qr(documento, emissor, equipamento, codigo);

  // Signature part.
  pdf::Tabela assinatura = criar_parte_assinatura(emissor, 174, negrito_c, texto_c);

  // QR part.
  pdf::Tabela qr = coluna_centrada(76);
  qr.borda_pt = 0.5;
  qr.cor_borda = COR_GRADE;
  qr.margem_topo = qr.margem_base = 4;
  qr.linhas.push_back({celula_centrada({p(QStringLiteral("QR CODE / AUTENTICIDADE"), negrito_c)})});
  // Shades the heading, the single cell of the first row, so that row must already have been
  // added.
  qr.linhas.front().front().fundo = COR_LINHA_ALTERNADA;
  qr.linhas.push_back({celula_centrada({criar_qr_flowable(payload, mm(26))})});
  qr.linhas.push_back({celula_centrada({pdf::paragrafo(
      QStringLiteral("Código de verificação: <b>%1</b>").arg(pdf::escapar(codigo.codigo)),
      texto_c)})});
  qr.linhas.push_back({celula_centrada(
      {p(QStringLiteral("O QR reúne os dados essenciais e uma impressão digital do relatório."),
         texto_c)})});

  // The signature comes above the QR table with 4 mm between them; `true` asks for the group to be
  // kept together, so a page break does not part the signature from its code.
  return pdf::grupo(
      {pdf::tabela(std::move(assinatura)), pdf::espaco(mm(4)), pdf::tabela(std::move(qr))}, true);
}

}  // namespace korva::laudo
