// The custom report of marked tests: selection, per-lot summaries, authentication and the
// landscape document.
#include "reports/laudo_personalizado.h"

#include <QCryptographicHash>
#include <QPainter>
#include <algorithm>
#include <map>
#include <set>

#include "base/formato.h"
#include "reports/laudo_formato.h"
#include "rules/blocos.h"
#include "rules/documentos_ensaio.h"
#include "rules/estatisticas_ensaio.h"
#include "rules/pavers.h"
#include "storage/banco.h"

namespace korva::laudo {

namespace {

using pdf::mm;

const QString MPA = QStringLiteral("MPa");

// The landscape sheet carries more per line: a larger title, slightly smaller body and table
// text, black section headings.
const Estilos& ESTILOS_PAISAGEM() {
  // Built once, on the first call, and shared afterwards. The styles start as a copy of ESTILOS(),
  // so the changes below stay on this sheet and the common styles keep their sizes and colours.
  static const Estilos e = [] {
    Estilos s = ESTILOS();
    s.titulo = com_tamanho(s.titulo, 18, 21);
    s.subtitulo = com_tamanho(s.subtitulo, 8, 9.5);
    s.secao.cor = Qt::black;
    s.normal = com_tamanho(s.normal, 8, 10);
    // The loop walks over pointers to members of the copy, because a loop over the styles by value
    // would resize temporaries and leave s unchanged.
    for (pdf::Estilo* t : {&s.tabela, &s.tabela_negrito, &s.tabela_negrito_centro})
      *t = com_tamanho(*t, 7, 8.2);
    s.meta = com_tamanho(s.meta, 7.5, 9);
    return s;
  }();
  return e;
}

pdf::BlocoPtr secao_paisagem(const QString& titulo) { return p(titulo, ESTILOS_PAISAGEM().secao); }

// The label/value table of the selection, in this sheet's table text.
pdf::BlocoPtr tabela_pares(const LinhasTabela& dados, const std::vector<double>& larguras_mm) {
  const Estilos& s = ESTILOS_PAISAGEM();
  pdf::Tabela t;
  t.larguras_mm = larguras_mm;
  t.grade_pt = 0.4;
  t.cor_grade = COR_GRADE;
  t.centrar_vertical = true;
  t.margem_esquerda = t.margem_direita = 5;
  t.margem_topo = t.margem_base = 4;
  for (const QStringList& linha : dados) {
    std::vector<pdf::Celula> celulas;
    for (int c = 0; c < linha.size(); ++c) {
      // Cells alternate label, value, label, value. In a four-cell row, columns 0 and 2 are bold
      // on the label background and columns 1 and 3 are plain, so a row must start with a label
      // and keep its pairs together.
      const bool rotulo = c % 2 == 0;
      pdf::Celula cel;
      cel.conteudo.push_back(p(linha[c], rotulo ? s.tabela_negrito : s.tabela));
      if (rotulo) cel.fundo = COR_ROTULO;
      celulas.push_back(std::move(cel));
    }
    t.linhas.push_back(std::move(celulas));
  }
  return pdf::tabela(std::move(t));
}

// The set removes repeats and sorts the names, so the result does not depend on the order of the
// tests. codigo_personalizado hashes this list, which makes that order part of the verification
// code.
QStringList tipos_distintos(const std::vector<RegistroEnsaio>& ensaios) {
  std::set<QString> tipos;
  for (const RegistroEnsaio& e : ensaios) tipos.insert(texto(e.tipo_amostra));
  return QStringList(tipos.begin(), tipos.end());
}

// Keeps the order of the tests. gerar_laudo_personalizado loads them by ascending id, so the
// printed list, the hash base and the QR text agree on the order.
QStringList ids_texto(const std::vector<RegistroEnsaio>& ensaios) {
  QStringList ids;
  for (const RegistroEnsaio& e : ensaios) ids << QString::number(e.id);
  return ids;
}

// The field's texts over the tests, "-" ignored: none "-", one that one, more "Diversos".
QString valor_comum(const std::vector<RegistroEnsaio>& ensaios, QString RegistroEnsaio::*campo) {
  // campo is a pointer to a member, so this one function serves client, works, lot, date and
  // invoice number. Texts are compared exactly: "A", "-", "A" gives "A", while "A", "B" gives
  // "Diversos".
  std::set<QString> valores;
  for (const RegistroEnsaio& e : ensaios)
    if (const QString v = texto(e.*campo); v != QStringLiteral("-")) valores.insert(v);
  if (valores.empty()) return QStringLiteral("-");
  return valores.size() == 1 ? *valores.begin() : QStringLiteral("Diversos");
}

// A test without a strength stays in the list as an empty optional, so the result has one entry
// per test in the same order. Handling the gaps is left to the calculation that receives the list.
std::vector<std::optional<double>> resistencias(const std::vector<RegistroEnsaio>& ensaios) {
  std::vector<std::optional<double>> r;
  for (const RegistroEnsaio& e : ensaios) r.push_back(e.resistencia_mpa);
  return r;
}

// Rows have four cells to match the four widths (42, 84, 42, 84 mm) that gerar_laudo_personalizado
// passes to tabela_pares. A row of another length would no longer fit those widths.
LinhasTabela linhas_identificacao(const std::vector<RegistroEnsaio>& ensaios) {
  LinhasTabela l;
  l.push_back({QStringLiteral("Quantidade selecionada"), QString::number(ensaios.size()),
               QStringLiteral("Tipo(s)"), tipos_distintos(ensaios).join(QStringLiteral(", "))});
  l.push_back({QStringLiteral("Cliente do ensaio"), valor_comum(ensaios, &RegistroEnsaio::cliente),
               QStringLiteral("Obra"), valor_comum(ensaios, &RegistroEnsaio::obra)});
  l.push_back({QStringLiteral("Lote / Traço"), valor_comum(ensaios, &RegistroEnsaio::lote_traco),
               QStringLiteral("Data do ensaio"),
               valor_comum(ensaios, &RegistroEnsaio::data_ensaio)});
  // The invoice row appears as soon as one test has a number. Differing numbers give "Diversos",
  // which also passes this check, so the row is left out only when no test has one.
  if (const QString nf = valor_comum(ensaios, &RegistroEnsaio::numero_nf); nf != "-")
    l.push_back({QStringLiteral("Nº da NF"), nf, QStringLiteral("Rastreabilidade"),
                 QStringLiteral("Cadastro da amostra")});
  return l;
}

TabelaLista tabela_resultados(const std::vector<RegistroEnsaio>& ensaios) {
  // One test with a mean loading rate is enough to give the whole table the extra column. The
  // choice is made once, before the rows, because header, widths and rows must all have the same
  // number of cells.
  const bool com_taxa = std::any_of(ensaios.begin(), ensaios.end(), [](const RegistroEnsaio& e) {
    return e.taxa_media_mpa_s.has_value();
  });
  TabelaLista t;
  t.estilo = estilo_lista(6.8, 0.35, 4);
  t.cabecalho = {"ID",   "Amostra", "Cliente",  "Obra",     "Lote / Traço",
                 "Data", "Idade",   "Carga tf", "Força kN", "MPa"};
  // Header and widths have to change together: 11 columns adding up to 262 mm with the range
  // column, 10 columns adding up to 265 mm without it.
  if (com_taxa) {
    t.cabecalho << QStringLiteral("% faixa");
    t.larguras_mm = {10, 23, 38, 38, 27, 24, 16, 22, 24, 20, 20};
  } else {
    // The landscape body is 265 mm wide: client and works give up 2 mm each, so the table never
    // runs into the side margins (269 mm would).
    t.larguras_mm = {11, 25, 40, 40, 31, 26, 18, 24, 27, 23};
  }
  t.colunas_inteiras = {0};
  // These are header positions: client, works and lot. The optional column is appended at the end,
  // so the positions hold in both layouts.
  t.colunas_esquerda = {2, 3, 4};
  for (const RegistroEnsaio& e : ensaios) {
    QStringList linha{
        QString::number(e.id),
        texto(e.numero_amostra),
        texto(e.cliente),
        texto(e.obra),
        texto(e.lote_traco),
        texto(e.data_ensaio),
        e.idade_dias ? QStringLiteral("%1 d").arg(*e.idade_dias) : QStringLiteral("-"),
        numero_br(e.carga_max_tf, 2),
        numero_br(e.forca_max_kn, 1),
        numero_br(e.resistencia_mpa, 2)};
    // The column depends on the mean rate of any test, but the cell depends on this test's own
    // percentage. A test without one prints "-" and the row still gets its eleventh cell.
    if (com_taxa)
      linha << (e.percentual_tempo_faixa ? numero_br(*e.percentual_tempo_faixa, 1) + '%'
                                         : QStringLiteral("-"));
    t.linhas.push_back(std::move(linha));
  }
  return t;
}

TabelaLista resumo_tipo(const QString& tipo, const std::vector<RegistroEnsaio>& ensaios) {
  const auto est = estatisticas_ensaio::calcular_estatisticas_resistencias(resistencias(ensaios));
  // The sample standard deviation is shown from 6 tests on; with 5 the table has five columns
  // instead of six. gerar_laudo_personalizado uses the same limit to decide on the explanatory
  // note, so both limits must change together.
  const bool com_desvio = ensaios.size() >= 6;
  TabelaLista t;
  t.estilo = estilo_resumo(com_desvio ? 7.7 : 8.0, 0.45);
  t.cabecalho = {"Tipo", "Quantidade", "Média"};
  QStringList linha{tipo, QString::number(ensaios.size()), valor_unidade(est.media, MPA, 2)};
  // The deviation is added to header and row at this point so that it falls between the mean and
  // the smallest result. The two columns after it are appended for both layouts, and either set of
  // widths adds up to 251 mm.
  if (com_desvio) {
    t.cabecalho << QStringLiteral("Desvio-padrão");
    linha << valor_unidade(est.desvio_padrao_amostral, MPA, 2);
    t.larguras_mm = {50, 25, 44, 44, 44, 44};
  } else {
    t.larguras_mm = {62, 35, 48, 53, 53};
  }
  t.cabecalho << QStringLiteral("Menor resultado") << QStringLiteral("Maior resultado");
  linha << valor_unidade(est.menor, MPA, 2) << valor_unidade(est.maior, MPA, 2);
  t.linhas.push_back(std::move(linha));
  return t;
}

TabelaLista tabela_pavers(const std::vector<ItemPaver>& itens) {
  TabelaLista t;
  t.estilo = estilo_lista(6.4, 0.35, 3.5);
  t.cabecalho = {"ID", "Amostra",  "Classe",  "Modelo", "Massa g", "C × L × E médias mm",
                 "p",  "Área mm²", "Força N", "MPa",    "Dim."};
  t.larguras_mm = {12, 23, 28, 32, 19, 35, 12, 21, 24, 19, 14};
  t.colunas_inteiras = {0};
  // The cells follow the header order, 11 per row like the widths. The force is stored in kN and
  // shown in N, so 250.5 kN becomes 250500 N. The last cell has three states, because
  // dimensoes_conformes is an optional bool: unset prints "-", true "OK" and false "NC".
  for (const ItemPaver& i : itens) {
    const DadosPaver& d = i.paver;
    t.linhas.push_back(
        {QString::number(i.ensaio.id), texto(i.ensaio.numero_amostra), texto(d.codigo_classe),
         texto(d.modelo), numero_br(d.massa_medida_g, 1),
         QStringList{numero_br(d.comprimento_medio_mm, 1), numero_br(d.largura_media_mm, 1),
                     numero_br(d.espessura_media_mm, 1)}
             .join(QStringLiteral(" × ")),
         numero_br(d.fator_p, 2), numero_br(d.area_carregamento_mm2, 1),
         i.ensaio.forca_max_kn ? numero_br(*i.ensaio.forca_max_kn * 1000.0, 1)
                               : QStringLiteral("-"),
         numero_br(i.ensaio.resistencia_mpa, 1),
         !d.dimensoes_conformes   ? QStringLiteral("-")
         : *d.dimensoes_conformes ? QStringLiteral("OK")
                                  : QStringLiteral("NC")});
  }
  return t;
}

// The title and the file name's suffix: a technical report only when every test is complete.
struct Classificacao {
  QString titulo, sufixo;
};
Classificacao classificar(const std::vector<RegistroEnsaio>& ensaios,
                          const std::vector<DadosEspecificos>& especificos) {
  // Both flags start true and one failing test turns them false for the whole selection. An empty
  // list would therefore count as complete and advanced; gerar_laudo_personalizado rejects an
  // empty selection before calling this. especificos must run parallel to ensaios, since both are
  // read with the same index.
  bool completos = true, avancados = true;
  for (std::size_t i = 0; i < ensaios.size(); ++i) {
    const RegistroEnsaio& e = ensaios[i];
    completos = completos && documentos_ensaio::avaliar_completude(e, especificos[i],
                                                                   e.taxa_media_mpa_s.has_value())
                                 .completo;
    avancados = avancados && texto(e.modo_ensaio).toLower() == QLatin1String("avancado");
  }
  // The strictest case comes first. Three complete tests that are all in "avancado" mode give the
  // "LAUDO TÉCNICO" title; if one of them has another mode, the next case gives "RELATÓRIO
  // TÉCNICO"; if one is incomplete, the plain title at the end applies whatever the modes are.
  if (completos && avancados)
    return {QStringLiteral("LAUDO TÉCNICO PERSONALIZADO DE ENSAIOS — CONFORME NORMAS APLICÁVEIS"),
            QStringLiteral("Laudo_Tecnico_Personalizado")};
  if (completos)
    return {
        QStringLiteral("RELATÓRIO TÉCNICO PERSONALIZADO DE ENSAIOS — CONFORME NORMAS APLICÁVEIS"),
        QStringLiteral("Personalizado_Tecnico")};
  return {QStringLiteral("RELATÓRIO PERSONALIZADO DE ENSAIOS"), QStringLiteral("Personalizado")};
}

std::function<void(QPainter&, const pdf::InfoPagina&)> rodape(const QString& numero) {
  // The number is captured by value because the document keeps this function and calls it when
  // pages are drawn, after the parameter reference of rodape is gone.
  return [numero](QPainter& pintor, const pdf::InfoPagina& pagina) {
    const double esquerda = mm(16), direita = pagina.largura - mm(16);
    // save and restore confine the grey pen to the rule, so the page content drawn with the same
    // painter does not inherit it.
    pintor.save();
    pintor.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 0.5));
    pintor.drawLine(QLineF(esquerda, pagina.altura - mm(12), direita, pagina.altura - mm(12)));
    pintor.restore();
    const QColor cinza(0x66, 0x66, 0x66);
    // Positions are counted from the top of the page, so subtracting from the height places the
    // rule 12 mm and the text 7 mm above the bottom edge.
    const double y = pagina.altura - mm(7);
    pdf::desenhar_texto(
        pintor, QStringLiteral("Relatório personalizado emitido pela empresa usuaria do KDX Korva"),
        QStringLiteral("Helvetica"), 7, cinza, QPointF(esquerda, y));
    pdf::desenhar_texto(
        pintor, QStringLiteral("%1 - Página %2 - KDX Korva").arg(numero).arg(pagina.numero),
        QStringLiteral("Helvetica"), 7, cinza, QPointF(direita, y), pdf::Alinhamento::direita);
  };
}

QString campo(const Json& dados, const char* chave) {
  // texto marks a field without content with "-". Turning that back into an empty string lets
  // cabecalho test with isEmpty() and keeps "-" from being used as a logo path.
  const QString v = texto(dados.value(chave, Json()));
  return v == QLatin1String("-") ? QString() : v;
}

pdf::Celula centrada(pdf::Blocos blocos) {
  return pdf::celula(std::move(blocos), pdf::Alinhamento::centro);
}

// The page-one header across the landscape page; the address is left out to keep it short.
pdf::BlocoPtr cabecalho(const QString& titulo_relatorio, const RegistroRelatorio& registro,
                        const Json& emissor) {
  const Estilos& s = ESTILOS_PAISAGEM();
  QStringList linhas = montar_linhas_emissor(emissor);
  // This relies on montar_linhas_emissor putting the address last. The line is removed only if the
  // issuer has an address, otherwise another detail would be lost, and only if a line remains for
  // the title.
  if (!campo(emissor, "endereco").isEmpty() && linhas.size() > 1) linhas.removeLast();
  pdf::Blocos esquerda;
  // Without a usable logo the pointer is empty and the gap is skipped as well, so the issuer's
  // lines start at the top of the cell.
  if (auto logo = logo_flowable(campo(emissor, "logo_absoluto"))) {
    esquerda.push_back(logo);
    esquerda.push_back(pdf::espaco(mm(1.2)));
  }
  for (int i = 0; i < linhas.size(); ++i)
    esquerda.push_back(p(linhas[i], i == 0 ? s.titulo : s.subtitulo));

  pdf::Estilo titulo = centrado(com_tamanho(s.tabela_negrito, 12, 14));
  titulo.cor = Qt::black;
  titulo.max_linhas = 6;
  // The report number goes into a paragraph that interprets markup such as <b>, so it is escaped
  // first; a "<" or "&" in it would otherwise be read as markup.
  pdf::Blocos direita{
      p(titulo_relatorio, titulo), pdf::espaco(mm(1)),
      pdf::paragrafo(QStringLiteral("<b>RELATÓRIO Nº %1</b>")
                         .arg(pdf::escapar(texto(registro.numero_relatorio))),
                     s.meta),
      p(QStringLiteral("Emissão: ") + formatar_emissao(registro.criado_em), s.meta)};
  pdf::Tabela t;
  // The columns add up to 252 mm, the same width as the identification table below the header, so
  // the edges of both line up.
  t.larguras_mm = {170, 82};
  t.linhas = {{pdf::celula(esquerda), pdf::celula(direita)}};
  t.centrar_vertical = true;
  t.margem_base = 7;
  t.linha_abaixo_pt = 1.5;
  t.cor_linha_abaixo = COR_REGRA_CABECALHO;
  return pdf::tabela(std::move(t));
}

// The signature over the name and, beside the page's width, the QR box with the code: one block
// kept on one page.
pdf::BlocoPtr autenticacao(const Json& emissor, const CodigoVerificacao& codigo,
                           const QString& payload) {
  const pdf::Estilo negrito_c = centrado(ESTILOS_PAISAGEM().tabela_negrito);
  const pdf::Estilo texto_c = centrado(ESTILOS_PAISAGEM().tabela);
  // The signature is given the 230 mm of the outer table below, whose margins are zero, so it
  // fills that table exactly and the narrower QR box is centred under it.
  pdf::Tabela assinatura = criar_parte_assinatura(emissor, 230, negrito_c, texto_c, mm(62), mm(16));

  pdf::Tabela qr;
  qr.larguras_mm = {80};
  qr.borda_pt = 0.5;
  qr.cor_borda = COR_GRADE;
  qr.margem_topo = qr.margem_base = 4;
  qr.linhas.push_back({centrada({p(QStringLiteral("QR CODE / AUTENTICIDADE"), negrito_c)})});
  // The table has just its heading row at this point, so front().front() is the heading cell and
  // the shading applies to it alone.
  qr.linhas.front().front().fundo = COR_LINHA_ALTERNADA;
  qr.linhas.push_back({centrada({criar_qr_flowable(payload, mm(28))})});
  qr.linhas.push_back({centrada({pdf::paragrafo(
      QStringLiteral("Código de verificação: <b>%1</b>").arg(pdf::escapar(codigo.codigo)),
      texto_c)})});
  qr.linhas.push_back({centrada(
      {p(QStringLiteral("O QR contém o resumo do relatório e sua impressão digital."), texto_c)})});
  pdf::Tabela recipiente;
  recipiente.larguras_mm = {230};
  recipiente.margem_esquerda = recipiente.margem_direita = 0;
  recipiente.margem_topo = recipiente.margem_base = 0;
  recipiente.linhas.push_back({centrada(
      {pdf::tabela(std::move(assinatura)), pdf::espaco(mm(4)), pdf::tabela(std::move(qr))})});
  return pdf::grupo({pdf::tabela(std::move(recipiente))}, true);
}

}  // namespace

std::vector<std::vector<ItemPaver>> agrupar_pavers_compativeis(
    const std::vector<ItemPaver>& itens) {
  // The map sorts by key, so ordem remembers the order in which the keys first appear. Tests with
  // keys A, B, A give two sets: the first and third test, then the second.
  std::vector<QString> ordem;
  std::map<QString, std::vector<ItemPaver>> conjuntos;
  for (const ItemPaver& i : itens) {
    const DadosPaver& d = i.paver;
    // Everything resumo_fpk_personalizado takes from the first item is part of this key, so that
    // one item can speak for its set. Numbers enter as text with 3 decimals, so values that differ
    // beyond the third decimal share a set. The separator keeps neighbouring fields apart: "ab" +
    // "c" and "a" + "bc" give different keys.
    const QString chave =
        QStringList{chave_lote(i.ensaio),
                    texto(d.codigo_classe),
                    texto(d.modelo),
                    numero_br(d.comprimento_nominal_mm, 3),
                    numero_br(d.largura_nominal_mm, 3),
                    numero_br(d.espessura_nominal_mm, 3),
                    numero_br(d.diametro_placa_mm, 3),
                    numero_br(d.resistencia_minima_aplicavel_mpa, 3),
                    d.instalacao_antecipada ? QStringLiteral("1") : QStringLiteral("0")}
            .join(QChar(0x1F));
    // The check must come before the line below, because operator[] creates the missing key and
    // the set would then never be entered in ordem.
    if (!conjuntos.count(chave)) ordem.push_back(chave);
    conjuntos[chave].push_back(i);
  }
  std::vector<std::vector<ItemPaver>> r;
  // Moving the sets out of the map is fine here because each key occurs once in ordem and the map
  // is not read again.
  for (const QString& chave : ordem) r.push_back(std::move(conjuntos[chave]));
  return r;
}

TabelaLista resumo_fpk_personalizado(const std::vector<ItemPaver>& itens) {
  std::vector<std::optional<double>> valores;
  // A missing strength stops the report instead of being skipped, since leaving it out would
  // change n and with it the estimate. gerar_laudo_personalizado calls this before asking for a
  // number, so the error costs none.
  for (const ItemPaver& i : itens) {
    if (!i.ensaio.resistencia_mpa)
      throw ErroLaudo(QStringLiteral("O ensaio %1 não tem resistência registrada para o fpk,est.")
                          .arg(i.ensaio.id));
    valores.push_back(i.ensaio.resistencia_mpa);
  }
  // The list must not be empty, because front() is read without a check;
  // agrupar_pavers_compativeis creates a set only when it has an item to put in it. Class, model
  // and minimum are the same for the whole set, as they belong to its key.
  const DadosPaver& d = itens.front().paver;
  const std::optional<double> minimo = d.resistencia_minima_aplicavel_mpa;
  const QString identidade = texto(d.codigo_classe) + QStringLiteral(" · ") + texto(d.modelo);
  const auto r = pavers::calcular_fpk_2026(valores);
  TabelaLista t;
  t.a_esquerda = true;
  t.estilo = estilo_resumo(7.0, 0.4);
  // With a result there are eight columns; without one, five, with the reason in the wide last
  // column. The verdict compares the adopted value itself, not its text rounded to one decimal, so
  // a value just below the minimum can print like the minimum and still be "NÃO CONFORME". A value
  // equal to the minimum passes, and without a minimum the verdict is "-".
  if (r.disponivel) {
    t.cabecalho = {"Classe / modelo",    "n",           "Coef. Psi", "fpk expressão",
                   "Limite Psi x fp(1)", "fpk adotado", "Mínimo",    "Resultado"};
    t.larguras_mm = {50, 12, 12, 34, 34, 32, 30, 36};
    t.linhas.push_back({identidade, QString::number(r.n), numero_br(r.psi, 2),
                        valor_unidade(r.fpk_expressao, MPA, 1), valor_unidade(r.limite_psi, MPA, 1),
                        valor_unidade(r.fpk_adotado, MPA, 1), valor_unidade(minimo, MPA, 1),
                        !minimo                    ? QStringLiteral("-")
                        : r.fpk_adotado >= *minimo ? QStringLiteral("CONFORME")
                                                   : QStringLiteral("NÃO CONFORME")});
  } else {
    t.cabecalho = {"Classe / modelo", "n", "fpk,est", "Critério mínimo", "Observação"};
    t.larguras_mm = {58, 14, 36, 36, 106};
    t.linhas.push_back({identidade, QString::number(r.n), QStringLiteral("NÃO DISPONÍVEL"),
                        valor_unidade(minimo, MPA, 1), r.motivo});
  }
  return t;
}

std::vector<long long> selecao_ids(const QStringList& ids) {
  // The set drops repeated ids and sorts them, and texts that do not read as an id are skipped
  // without an error: "7", "x", "3", "7" gives 3, 7. The ascending order carries through to the
  // tables, the hash and the QR text.
  std::set<long long> unicos;
  for (const QString& s : ids)
    if (const auto id = registro_relatorios::ler_id_ensaio(s)) unicos.insert(*id);
  return {unicos.begin(), unicos.end()};
}

QString chave_lote(const RegistroEnsaio& e) {
  // Two tests belong to the same lot when client, works, lot, sample type and specified strength
  // all agree. Outer spaces are trimmed so that a stray blank does not split a lot, and the
  // strength is compared as text with 2 decimals. Both the block and the paver summaries build on
  // this key, so a change here regroups both.
  return QStringList{texto(e.cliente).trimmed(), texto(e.obra).trimmed(),
                     texto(e.lote_traco).trimmed(), texto(e.tipo_amostra).trimmed(),
                     numero_br(e.resistencia_especificada, 2)}
      .join(QChar(0x1F));
}

TabelaLista resumo_fbk_personalizado(const QString& tipo,
                                     const std::vector<RegistroEnsaio>& ensaios) {
  std::vector<QString> ordem;
  std::map<QString, std::vector<RegistroEnsaio>> lotes;
  for (const RegistroEnsaio& e : ensaios) {
    const QString chave = chave_lote(e);
    if (!lotes.count(chave)) ordem.push_back(chave);
    lotes[chave].push_back(e);
  }
  // This is decided over all the lots before the first row is built, so every row uses the same
  // form of label: the type alone for one lot, the type with "Lote / Traço" for several.
  const bool varios = ordem.size() > 1;
  std::vector<QStringList> disponiveis, indisponiveis;
  for (const QString& chave : ordem) {
    const std::vector<RegistroEnsaio>& lote = lotes[chave];
    const QString rotulo =
        varios ? tipo + QStringLiteral(" · ") + texto(lote.front().lote_traco) : tipo;
    // The estimate is made per lot and never over mixed lots. A lot without one becomes a
    // four-cell row (label, n, status, reason), and the code below that reads l[0] to l[3] depends
    // on this order.
    const auto r = blocos::calcular_fbk_est(resistencias(lote));
    if (!r.disponivel) {
      indisponiveis.push_back({rotulo, QString::number(r.n),
                               varios ? QStringLiteral("NÃO DISPONÍVEL — lotes diferentes")
                                      : QStringLiteral("NÃO DISPONÍVEL"),
                               r.motivo});
      continue;
    }
    // The first test can stand for its lot because the specified strength is part of the lot key.
    const std::optional<double> minimo = lote.front().resistencia_especificada;
    disponiveis.push_back({rotulo, QString::number(r.n), QString::number(r.i), numero_br(r.psi, 2),
                           valor_unidade(r.fbk_expressao, MPA, 2),
                           valor_unidade(r.limite_psi, MPA, 2),
                           valor_unidade(r.fbk_adotado, MPA, 2),
                           !minimo                    ? QStringLiteral("-")
                           : r.fbk_adotado >= *minimo ? QStringLiteral("CONFORME")
                                                      : QStringLiteral("NÃO CONFORME")});
  }
  TabelaLista t;
  t.estilo = estilo_resumo(7.0, 0.4);
  // The four-column table is used only when no lot has an estimate. With one available lot and one
  // too small, the eight columns stay: the small lot's status goes under "fbk expressão" and its
  // reason under "Resultado".
  if (indisponiveis.empty() || !disponiveis.empty()) {
    t.cabecalho = {"Tipo",        "n",        "i", "Psi", "fbk expressão", "Limite Psi × fb(1)",
                   "fbk adotado", "Resultado"};
    t.larguras_mm = {42, 14, 12, 16, 39, 42, 34, 45};
    t.linhas = disponiveis;
    // A lot too small in a table of available ones keeps the columns: its reason in the rest.
    for (const QStringList& l : indisponiveis)
      t.linhas.push_back({l[0], l[1], "-", "-", l[2], "-", "-", l[3]});
  } else {
    t.cabecalho = {"Tipo", "n", "fbk,est", "Observação"};
    t.larguras_mm = {55, 18, 42, 136};
    t.linhas = indisponiveis;
  }
  return t;
}

CodigoVerificacao codigo_personalizado(const RegistroRelatorio& registro,
                                       const std::vector<RegistroEnsaio>& ensaios,
                                       const Json& emissor) {
  // The fields, their order and the separators define the code. The same registration, issuer and
  // tests give the same code again, while changing any part of this text gives a different code
  // for an unchanged report.
  const QString base = QStringList{texto(registro.numero_relatorio),
                                   texto(registro.criado_em),
                                   texto(emissor.value("nome_fantasia", Json())),
                                   texto(emissor.value("cnpj", Json())),
                                   ids_texto(ensaios).join(','),
                                   tipos_distintos(ensaios).join(',')}
                           .join('|');
  const QString hash =
      QString::fromLatin1(
          QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex())
          .toUpper();
  // The printed code is the first 16 of the 64 hex digits in groups of four, so a hash starting
  // with 0123456789ABCDEF gives 0123-4567-89AB-CDEF. The full hash is returned with it and goes
  // into the QR text.
  QStringList grupos;
  for (int i = 0; i < 16; i += 4) grupos << hash.mid(i, 4);
  return {grupos.join('-'), hash};
}

QString payload_qr_personalizado(const RegistroRelatorio& registro,
                                 const std::vector<RegistroEnsaio>& ensaios, const Json& emissor,
                                 const CodigoVerificacao& codigo) {
  // Tests made on the same machine give the same text and are listed once. Tests without equipment
  // add nothing, and if none has any the field prints "-".
  std::set<QString> equipamentos;
  for (const RegistroEnsaio& e : ensaios)
    if (const auto eq = obter_equipamento(e.id))
      equipamentos.insert(texto(eq->value("modelo", Json())) + QStringLiteral(" / Série ") +
                          texto(eq->value("numero_serie", Json())));
  // A long selection is replaced by its count to limit the size of the QR text. The hash in the
  // same text is still computed from the full id list.
  const QString ids = int(ensaios.size()) <= MAX_IDS_QR
                          ? ids_texto(ensaios).join(',')
                          : QStringLiteral("%1 ensaios").arg(ensaios.size());
  // One KEY=value pair per line after the opening name. The number, date, code and hash come from
  // the same registration as the printed page, so the scanned text can be compared with the paper.
  return QStringList{
      QStringLiteral("KDX KORVA"),
      QStringLiteral("RELATORIO=") + registro.numero_relatorio,
      QStringLiteral("TIPO=PERSONALIZADO"),
      QStringLiteral("EMISSAO=") + formatar_emissao(registro.criado_em),
      QStringLiteral("EMPRESA=") + texto(emissor.value("nome_fantasia", Json())),
      QStringLiteral("CNPJ=") + texto(emissor.value("cnpj", Json())),
      QStringLiteral("IDS=") + ids,
      QStringLiteral("TIPOS=") + tipos_distintos(ensaios).join(','),
      QStringLiteral("EQUIPAMENTOS=") +
          (equipamentos.empty()
               ? QStringLiteral("-")
               : QStringList(equipamentos.begin(), equipamentos.end()).join(QStringLiteral(" ; "))),
      QStringLiteral("CODIGO=") + codigo.codigo,
      QStringLiteral("HASH=") + codigo.hash}
      .join('\n');
}

QString gerar_laudo_personalizado(const QStringList& ids_ensaios) {
  const std::vector<long long> ids = selecao_ids(ids_ensaios);
  if (ids.empty()) throw ErroLaudo(QStringLiteral("Nenhum ensaio válido foi selecionado."));
  // Ids no longer in the database are dropped without a message, and the report fails only when
  // none is left: with three selected and one missing, it covers the other two.
  std::vector<RegistroEnsaio> ensaios;
  for (long long id : ids)
    if (auto e = banco::buscar_ensaio(id)) ensaios.push_back(std::move(*e));
  if (ensaios.empty())
    throw ErroLaudo(QStringLiteral("Os ensaios selecionados não foram encontrados no banco."));

  std::vector<DadosEspecificos> especificos;
  std::vector<ItemPaver> itens_paver;
  for (const RegistroEnsaio& e : ensaios) {
    // One entry is added per test, which keeps especificos aligned with ensaios for classificar;
    // back() in the next step is therefore the entry of the current test.
    especificos.push_back(banco::buscar_dados_especificos_ensaio(e));
    if (texto(e.tipo_amostra) == QLatin1String("Piso intertravado") && especificos.back().paver)
      itens_paver.push_back({e, *especificos.back().paver});
  }
  const Classificacao classificacao = classificar(ensaios, especificos);
  // Summaries are computed before a number is taken: a refused selection uses none.
  std::vector<TabelaLista> resumos_fpk;
  for (const std::vector<ItemPaver>& conjunto : agrupar_pavers_compativeis(itens_paver))
    resumos_fpk.push_back(resumo_fpk_personalizado(conjunto));

  // The map orders the types by name, and that is the order of the summaries in section 3.
  std::map<QString, std::vector<RegistroEnsaio>> por_tipo;
  for (const RegistroEnsaio& e : ensaios) por_tipo[texto(e.tipo_amostra)].push_back(e);
  const std::vector<GrupoEquipamento> equipamentos = agrupar_equipamentos(ensaios);
  // Loaded once, so the header, the signature, the verification code and the QR text all use the
  // same issuer data.
  const Json emissor = carregar_dados_emissor();
  const QString& titulo = classificacao.titulo;
  // Built from the tests that were found, not from the requested ids, so the registration matches
  // the content of the document.
  std::vector<long long> registrados;
  for (const RegistroEnsaio& e : ensaios) registrados.push_back(e.id);

  // Whatever needs the report number or issue date has to be built in here, since registro is the
  // only source of both. The lambda captures the locals by reference, so it must not be kept
  // beyond this function.
  auto montar = [&](const RegistroRelatorio& registro) {
    DocumentoNumerado d{PASTA_LAUDOS() + QLatin1Char('/') +
                            registro_relatorios::numero_para_arquivo(registro.numero_relatorio) +
                            QLatin1Char('_') + classificacao.sufixo + QStringLiteral(".pdf"),
                        pdf::DocumentoPdf(pdf::A4_PAISAGEM)};
    pdf::DocumentoPdf& doc = d.documento;
    doc.definir_titulo(registro.numero_relatorio + QStringLiteral(" - ") +
                       titulo_capitalizado(titulo));
    doc.definir_autor(texto(emissor.value("nome_fantasia", Json())));
    doc.definir_desenhador_pagina(rodape(registro.numero_relatorio));

    doc.adicionar(cabecalho(titulo, registro, emissor));
    doc.adicionar(pdf::espaco(mm(4)));
    // Heading and table form one group, so the heading cannot be left alone at the bottom of a
    // page.
    doc.adicionar(pdf::grupo({secao_paisagem(QStringLiteral("1. IDENTIFICAÇÃO DA SELEÇÃO")),
                              tabela_pares(linhas_identificacao(ensaios), {42, 84, 42, 84})},
                             true));
    doc.adicionar(pdf::espaco(mm(4)));
    doc.adicionar(secao_paisagem(QStringLiteral("2. ENSAIOS SELECIONADOS")));
    doc.adicionar(criar_tabela_lista(tabela_resultados(ensaios)));
    if (!itens_paver.empty()) {
      doc.adicionar(pdf::espaco(mm(4)));
      doc.adicionar(secao_paisagem(QStringLiteral("2.1 CARACTERIZAÇÃO DOS PAVERS")));
      doc.adicionar(criar_tabela_lista(tabela_pavers(itens_paver)));
      doc.adicionar(pdf::espaco(mm(1.5)));
      doc.adicionar(p(QStringLiteral("As dimensões exibidas são as médias de três medições por "
                                     "direção. A resistência já inclui o fator p correspondente à "
                                     "espessura nominal."),
                      ESTILOS_PAISAGEM().subtitulo));
    }
    doc.adicionar(pdf::espaco(mm(4)));
    doc.adicionar(secao_paisagem(QStringLiteral("3. RESUMO DOS RESULTADOS")));
    bool nota = false;
    for (const auto& [tipo, do_tipo] : por_tipo) {
      // Types starting with "Bloco" get the fbk table per lot; the others get the plain
      // statistics. Paving blocks thus appear here with their mean and extremes and again in the
      // fpk tables after this loop.
      const bool bloco = tipo.startsWith(QStringLiteral("Bloco"));
      // The note is needed only if resumo_tipo showed a deviation column. Eight blocks and five
      // paving blocks give no note; a sixth paving block brings it in.
      nota = nota || (!bloco && do_tipo.size() >= 6);
      // A summary split over two pages would part its header from its figures.
      doc.adicionar(pdf::grupo({criar_tabela_lista(bloco ? resumo_fbk_personalizado(tipo, do_tipo)
                                                         : resumo_tipo(tipo, do_tipo)),
                                pdf::espaco(mm(2))},
                               true));
    }
    for (const TabelaLista& r : resumos_fpk) {
      doc.adicionar(criar_tabela_lista(r));
      doc.adicionar(pdf::espaco(mm(2)));
    }
    if (nota) {
      doc.adicionar(p(QStringLiteral("Desvio-padrão amostral (n-1), calculado sobre as "
                                     "resistências individuais do respectivo tipo de amostra."),
                      ESTILOS_PAISAGEM().subtitulo));
      doc.adicionar(pdf::espaco(mm(2)));
    }
    doc.adicionar(secao_paisagem(QStringLiteral("4. EQUIPAMENTO(S) UTILIZADO(S)")));
    for (const GrupoEquipamento& g : equipamentos) {
      doc.adicionar(criar_tabela_equipamento(g.dados, g.amostras));
      doc.adicionar(pdf::espaco(mm(2)));
    }
    doc.adicionar(pdf::espaco(mm(2)));
    doc.adicionar(secao_paisagem(QStringLiteral("5. OBSERVAÇÕES")));
    doc.adicionar(
        p(por_tipo.size() > 1
              ? QStringLiteral("A seleção contém tipos de amostra diferentes. Por esse motivo, o "
                               "sistema não calcula uma media global entre todos os ensaios; os "
                               "resumos estatísticos são apresentados separadamente por tipo de "
                               "amostra.")
              : QStringLiteral("Este relatório foi montado manualmente a partir dos ensaios "
                               "selecionados pelo operador no histórico do KDX Korva."),
          ESTILOS_PAISAGEM().normal));
    doc.adicionar(pdf::espaco(mm(2)));
    doc.adicionar(
        p(QStringLiteral("IDs incluídos: ") + ids_texto(ensaios).join(QStringLiteral(", ")),
          ESTILOS_PAISAGEM().subtitulo));
    doc.adicionar(pdf::espaco(mm(1)));

    // The code comes first because the QR text contains both it and the hash, and the
    // authentication block then prints the same code beside the QR.
    const CodigoVerificacao codigo = codigo_personalizado(registro, ensaios, emissor);
    const QString payload = payload_qr_personalizado(registro, ensaios, emissor, codigo);
    doc.adicionar(autenticacao(emissor, codigo, payload));
    return d;
  };
  // montar is passed on as a function because the document cannot be built until a registration
  // exists. Everything that can refuse the selection above has already run by then.
  return emitir_documento_numerado(TIPO_RELATORIO_PERSONALIZADO, registrados, montar);
}

}  // namespace korva::laudo
