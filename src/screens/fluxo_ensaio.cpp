/*
 * Turns the new-test form into either a notice for the operator or the complete record of the
 * test. continuar_novo_ensaio runs the checks in a fixed order and returns at the first one that
 * has something to say. When that is a question, aceitar_pergunta notes the consent in the request
 * and the same request is run again from the start. No state is kept between calls, so the request
 * must carry everything, including earlier answers. The remaining functions build the texts and
 * input masks of the screens from the same table of types and the same record.
 */
#include "screens/fluxo_ensaio.h"

#include <QDate>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

#include "base/formato.h"
#include "base/tipos_ensaio.h"
#include "rules/pavers.h"
#include "rules/tolerancia_idade.h"

namespace korva {

namespace {

// The size is passed explicitly because a string_view need not end in a zero byte.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QString SEP = QStringLiteral("  |  ");

}  // namespace

// Each category appears once, in the order of its first entry in TIPOS_ENSAIO.
QStringList categorias_ensaio() {
  QStringList cats;
  for (const auto& t : TIPOS_ENSAIO)
    if (!cats.contains(qs(t.categoria))) cats << qs(t.categoria);
  return cats;
}

QStringList tipos_da_categoria(const QString& categoria) {
  QStringList tipos;
  for (const auto& t : TIPOS_ENSAIO)
    if (qs(t.categoria) == categoria) tipos << qs(t.chave);
  return tipos;
}

// Compares the key exactly; an unknown type gives a null string.
QString categoria_do_tipo(const QString& tipo) {
  for (const auto& t : TIPOS_ENSAIO)
    if (qs(t.chave) == tipo) return qs(t.categoria);
  return {};
}

namespace {

// The advanced test's identification: the field, its value and its name in the warning.
struct CampoIdentificacao {
  CampoFormulario campo;
  // A pointer to the form's member, so one loop over the table can read every field.
  QString FormularioNovoEnsaio::*valor;
  const char* nome;
};
// The order of the rows is the order in which missing fields are listed in the warning.
constexpr CampoIdentificacao IDENTIFICACAO_AVANCADA[] = {
    {CampoFormulario::Cliente, &FormularioNovoEnsaio::cliente, "cliente"},
    {CampoFormulario::Obra, &FormularioNovoEnsaio::obra, "obra"},
    {CampoFormulario::Lote, &FormularioNovoEnsaio::lote, "lote / traço"},
    {CampoFormulario::Moldagem, &FormularioNovoEnsaio::moldagem, "data de moldagem / fabricação"},
    {CampoFormulario::Rompimento, &FormularioNovoEnsaio::rompimento, "data do ensaio"},
    {CampoFormulario::Operador, &FormularioNovoEnsaio::operador, "operador"},
};

bool vazio(const FormularioNovoEnsaio& f, const CampoIdentificacao& c) {
  // A field holding only spaces counts as empty.
  return (f.*c.valor).trimmed().isEmpty();
}

}  // namespace

QStringList campos_avancados_pendentes(const FormularioNovoEnsaio& f) {
  QStringList faltam;
  for (const CampoIdentificacao& c : IDENTIFICACAO_AVANCADA)
    if (vazio(f, c)) faltam << QString::fromUtf8(c.nome);
  return faltam;
}

// Type, mode and number are checked one at a time, and the first one missing is reported alone. A
// quick test needs nothing more; an advanced one also needs its identification and a valid pair of
// dates.
std::optional<AvisoFormulario> verificar_cadastro(const FormularioNovoEnsaio& f) {
  using C = CampoFormulario;
  const QString novo = QStringLiteral("Novo ensaio");
  if (f.tipo.trimmed().isEmpty())
    return AvisoFormulario{novo, "Selecione o tipo de amostra.", false, {C::Tipo}};
  if (f.modo != MODO_RAPIDO && f.modo != MODO_AVANCADO)
    return AvisoFormulario{
        novo, "Selecione ENSAIO RÁPIDO ou ENSAIO AVANÇADO antes de continuar.", false, {C::Modo}};
  if (f.numero.trimmed().isEmpty())
    return AvisoFormulario{novo, "Informe o número da amostra.", false, {C::Numero}};
  if (f.modo != MODO_AVANCADO) return std::nullopt;
  const QString avancado = QStringLiteral("Ensaio avançado");
  const QStringList faltam = campos_avancados_pendentes(f);
  if (!faltam.isEmpty()) {
    // All missing fields go into a single notice: the names for the text, then the matching field
    // codes in `campos`, both taken from the same table.
    AvisoFormulario a{avancado, QStringLiteral("Para emitir o Laudo Técnico, complete:\n")};
    for (const QString& c : faltam) a.texto += QStringLiteral("\n- ") + c;
    for (const CampoIdentificacao& c : IDENTIFICACAO_AVANCADA)
      if (vazio(f, c)) a.campos.push_back(c.campo);
    return a;
  }
  // Both dates are known to be filled in here, so no age means a malformed date, a day that does
  // not exist or a reversed order. calcular_idade does not tell which, so both fields are marked.
  if (!calcular_idade(f.moldagem, f.rompimento))
    return AvisoFormulario{
        avancado,
        "Revise as datas. Use o formato DD/MM/AAAA e informe uma data de ensaio igual ou "
        "posterior à moldagem / fabricação.",
        false,
        {C::Moldagem, C::Rompimento}};
  return std::nullopt;
}

AvisoFormulario aviso_coleta_familia(const QString& tipo, const QStringList& mensagens,
                                     std::vector<CampoSecao> campos_secao,
                                     std::vector<CampoFormulario> campos) {
  // This title remains for cylinders and for types without a family.
  QString titulo = QStringLiteral("Dados do corpo de prova");
  if (familia_do_tipo(tipo) == FamiliaTipo::Paver)
    titulo = QStringLiteral("Dados do piso intertravado");
  else if (familia_do_tipo(tipo) == FamiliaTipo::Bloco)
    titulo = QStringLiteral("Dados do bloco");
  QString texto = QStringLiteral("Revise os dados antes de continuar:\n");
  for (const QString& m : mensagens) texto += QStringLiteral("\n- ") + m;
  return {titulo, texto, false, std::move(campos), std::move(campos_secao)};
}

// The final `true` marks the notice as a question, which continuar_novo_ensaio uses to tell it
// from a plain error.
AvisoFormulario pergunta_nao_conformidade(const QString& observacao_dimensional) {
  return {QStringLiteral("Não conformidade dimensional"),
          QStringLiteral("A peça possui não conformidade dimensional:\n\n") +
              observacao_dimensional +
              QStringLiteral("\n\nO ensaio pode ser realizado e o relatório registrará a não "
                             "conformidade. Deseja continuar?"),
          true};
}

// Covers both modes, unlike the family collection, which is skipped for quick tests. The
// statistical fields are required only for cylinders with the control switched on; for other types
// a ticked control is ignored here and dropped in montar_dados_ensaio.
std::optional<AvisoFormulario> verificar_controle_e_resistencia(const FormularioNovoEnsaio& f) {
  using C = CampoFormulario;
  if (f.controle_estatistico &&
      familia_do_tipo(f.tipo, LeituraTipo::tolerante) == FamiliaTipo::Cilindro) {
    if (f.exemplar.trimmed().isEmpty())
      return AvisoFormulario{"Exemplar do concreto",
                             "Informe o número do exemplar.\n\nUse o mesmo número nos dois corpos "
                             "de prova moldados para representar o mesmo exemplar.",
                             false,
                             {C::Exemplar}};
    const QString amostragem = f.tipo_amostragem.trimmed();
    if (amostragem.isEmpty())
      return AvisoFormulario{"Controle do concreto",
                             "Selecione o tipo de amostragem do lote.",
                             false,
                             {C::TipoAmostragem}};
    // Total sampling needs no preparation condition. The same exception is made when the record is
    // built and when its line is written, so the three places must change together.
    if (amostragem != controle_cp::AMOSTRAGEM_TOTAL && f.condicao_preparo.trimmed().isEmpty())
      return AvisoFormulario{
          "Controle do concreto",
          "Selecione a condição de preparo do concreto.\n\nSe o operador não possui essa "
          "informação, desative o controle estatístico e realize o ensaio normalmente.",
          false,
          {C::CondicaoPreparo}};
  }
  // Text that cannot be read as a number is refused just like an empty field.
  if (familia_do_tipo(f.tipo) == FamiliaTipo::Bloco && !ler_numero(f.resistencia_especificada))
    return AvisoFormulario{"Resistência do bloco",
                           "Para ensaios em blocos, informe a resistência especificada em MPa.\n\n"
                           "Ela é necessária para definir a faixa de carregamento.",
                           false,
                           {C::ResistenciaEspecificada}};
  return std::nullopt;
}

std::optional<QDate> ler_data_formulario(const QString& texto) {
  // Day and month may have one digit, but the year needs four: "7/4/2024" is accepted and
  // "07/04/24" is not.
  static const QRegularExpression formato(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
  const auto m = formato.match(texto.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  // The pattern lets "31/02/2024" through; the validity test below rejects it. The groups are
  // taken in reverse because QDate expects year, month, day.
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Whole days between the two dates: 10/03/2024 to 07/04/2024 gives 28. The same day gives 0, which
// is a valid age, while a test date before the moulding gives no value.
std::optional<int> calcular_idade(const QString& moldagem, const QString& rompimento) {
  const auto inicio = ler_data_formulario(moldagem), fim = ler_data_formulario(rompimento);
  if (!inicio || !fim) return std::nullopt;
  const qint64 dias = inicio->daysTo(*fim);
  if (dias < 0) return std::nullopt;
  return int(dias);
}

// Asks only when there is a cylinder, a readable moulding date, a known age and a moment outside
// the window. Anything missing means no question, so a quick test without dates passes.
std::optional<AvisoFormulario> pergunta_idade_fora_tolerancia(const FormularioNovoEnsaio& f,
                                                              std::optional<int> idade_programada,
                                                              const QDateTime& momento) {
  namespace ti = tolerancia_idade;
  if (familia_do_tipo(f.tipo) != FamiliaTipo::Cilindro) return std::nullopt;
  const std::optional<QDate> moldagem = ler_data_formulario(f.moldagem);
  // The scheduled age wins over the typed dates: a specimen planned for 28 days is judged against
  // 28 even if the dates give 29.
  const std::optional<int> idade =
      idade_programada ? idade_programada : calcular_idade(f.moldagem, f.rompimento);
  if (!moldagem || !idade) return std::nullopt;
  const auto v = ti::verificar(*moldagem, std::nullopt, *idade, momento);
  if (!v || v->posicao == ti::Posicao::Dentro) return std::nullopt;
  const QString formato = QStringLiteral("dd/MM/yyyy HH:mm");
  return AvisoFormulario{
      QStringLiteral("Idade do corpo de prova"),
      QStringLiteral("Idade fora da tolerância da NBR 5739 para %1: %2.\n\n"
                     "Tolerância: de %3 a %4, contada sobre o dia inteiro da moldagem.\n\n"
                     "O ensaio pode ser realizado mesmo assim. Deseja continuar?")
          .arg(ti::texto_idade_planejada(*idade), ti::texto_idade(v->idade_ms, *idade == 1),
               v->janela.inicio.toString(formato), v->janela.fim.toString(formato)),
      true};
}

// A configured profile decides alone, and the choice on the form is then ignored. A profile
// without a capacity, or a choice that is unreadable, zero or negative, falls back to 100 tf.
double capacidade_prensa_ensaio(bool perfil_configurado, std::optional<double> capacidade_perfil,
                                const QString& escolha) {
  if (perfil_configurado) return capacidade_perfil.value_or(100.0);
  QString t = escolha;
  // The unit is part of the chosen text and is removed in upper or lower case before the number is
  // read.
  t.remove(QStringLiteral("tf"), Qt::CaseInsensitive);
  const auto v = ler_numero(t);
  return v && *v > 0 ? *v : 100.0;
}

QString texto_capacidade(double capacidade_tf) {
  // The fraction is cut, not rounded: 99.9 becomes "99 tf".
  return QStringLiteral("%1 tf").arg(static_cast<long long>(std::trunc(capacidade_tf)));
}

// Copies the form without validating it, so it relies on the checks that continuar_novo_ensaio
// runs first.
DadosEnsaio montar_dados_ensaio(const FormularioNovoEnsaio& f, double capacidade_tf,
                                std::optional<int> idade,
                                std::optional<long long> amostra_programada_id,
                                const RegistrosFamilia& familia) {
  DadosEnsaio d;
  d.tipo = f.tipo.trimmed();
  d.modo_ensaio = f.modo.trimmed();
  d.numero = f.numero.trimmed();
  // The tick alone is not enough: if the operator changed to a type that is not a cylinder, the
  // control is switched off and its three fields stay blank.
  d.controle_estatistico = f.controle_estatistico &&
                           familia_do_tipo(d.tipo, LeituraTipo::tolerante) == FamiliaTipo::Cilindro;
  if (d.controle_estatistico) {
    d.exemplar = f.exemplar.trimmed();
    d.tipo_amostragem = f.tipo_amostragem.trimmed();
    // A condition chosen before switching to total sampling may still be on the form; it is not
    // carried into the record.
    if (d.tipo_amostragem != controle_cp::AMOSTRAGEM_TOTAL)
      d.condicao_preparo = f.condicao_preparo.trimmed();
  }
  // Blank rather than null: these are fields the operator saw.
  auto texto = [](const QString& s) { return s.trimmed().isNull() ? QString("") : s.trimmed(); };
  // These three are still null when the control is off, so they go through the same conversion as
  // the others.
  d.exemplar = texto(d.exemplar);
  d.tipo_amostragem = texto(d.tipo_amostragem);
  d.condicao_preparo = texto(d.condicao_preparo);
  d.cliente = texto(f.cliente);
  d.obra = texto(f.obra);
  d.lote = texto(f.lote);
  d.numero_nf = texto(f.numero_nf);
  d.moldagem = texto(f.moldagem);
  d.rompimento = texto(f.rompimento);
  d.operador = texto(f.operador);
  d.observacoes = texto(f.observacoes);
  d.resistencia_especificada_texto = texto(f.resistencia_especificada);
  // The number is kept beside the typed text and is empty when the text cannot be read.
  d.resistencia_especificada = ler_numero(f.resistencia_especificada);
  d.idade = idade;
  d.capacidade_prensa_tf = capacidade_tf;
  d.amostra_programada_id = amostra_programada_id;
  d.controle_taxa_carregamento = true;
  d.mostrar_taxa_carregamento = f.mostrar_taxa_carregamento;
  d.cp = familia.cp;
  d.bloco = familia.bloco;
  // This must follow the assignments above, which would otherwise overwrite what aplicar_paver
  // sets. The text is then rebuilt from the number so that the two agree.
  if (familia.paver) {
    // The plate and factor for the run, and the applicable minimum as the specified strength.
    pavers::aplicar_paver(d, *familia.paver);
    if (d.resistencia_especificada)
      d.resistencia_especificada_texto = formatar_virgula(*d.resistencia_especificada, 1);
  }
  return d;
}

namespace {

// Check 6: the family record of an advanced test, or what to show instead.
struct ColetaFamilia {
  RegistrosFamilia registros;
  // When this is set, `registros` is left empty, so the caller must look at it first.
  std::optional<AvisoFormulario> aviso;
};

template <class Campo>
std::vector<CampoSecao> campos_secao(const std::vector<Campo>& campos) {
  // Builds each section field from the family's own field code through the range constructor, so
  // one notice type can serve every family.
  return {campos.begin(), campos.end()};
}

ColetaFamilia coletar_familia(const PedidoNovoEnsaio& p, std::optional<int> idade) {
  const FormularioNovoEnsaio& f = p.formulario;
  ColetaFamilia c;
  // A quick test collects no family record and raises no notice.
  if (f.modo != MODO_AVANCADO) return c;
  switch (familia_do_tipo(f.tipo)) {
    case FamiliaTipo::Paver: {
      const auto coleta = pavers::coletar_dados_paver(p.secoes.paver, idade);
      if (!coleta.paver) {
        c.aviso = aviso_coleta_familia(f.tipo, coleta.mensagens, campos_secao(coleta.campos));
      } else if (coleta.paver->dimensoes_conformes == false && !p.nao_conformidade_aceita) {
        c.aviso = pergunta_nao_conformidade(coleta.paver->observacao_dimensional);
      } else {
        c.registros.paver = coleta.paver;
      }
      break;
    }
    case FamiliaTipo::Bloco: {
      const auto coleta = coletar_dados_bloco(p.secoes.bloco);
      if (!coleta.registro) {
        // The strength the block section reads is the form's own field.
        std::vector<CampoSecao> da_secao;
        std::vector<CampoFormulario> do_formulario;
        for (const CampoBloco campo : coleta.campos) {
          // The codes are split so that each invalid field is reported in the place where the
          // operator can correct it.
          if (campo == CampoBloco::ResistenciaEspecificada)
            do_formulario.push_back(CampoFormulario::ResistenciaEspecificada);
          else
            da_secao.push_back(campo);
        }
        c.aviso = aviso_coleta_familia(f.tipo, coleta.erros, std::move(da_secao),
                                       std::move(do_formulario));
      } else {
        c.registros.bloco = coleta.registro;
      }
      break;
    }
    case FamiliaTipo::Cilindro: {
      CamposCp campos = p.secoes.cp;
      // The form's specimen number replaces the one in the section, and without statistical
      // control it is cleared, so a leftover number is not collected.
      campos.exemplar = f.controle_estatistico ? f.exemplar : QString();
      const auto coleta = coletar_dados_cp(campos);
      if (!coleta.registro)
        c.aviso = aviso_coleta_familia(f.tipo, coleta.erros, campos_secao(coleta.campos));
      else
        c.registros.cp = coleta.registro;
      break;
    }
    case FamiliaTipo::Nenhuma:
      break;
  }
  return c;
}

}  // namespace

// The registration check comes first because the later steps rely on the type, the mode and, for
// advanced tests, the dates. On a repeated run every check is made again; only questions already
// accepted are passed over. A result without a notice is the one that carries the record.
ResultadoNovoEnsaio continuar_novo_ensaio(const PedidoNovoEnsaio& p) {
  const FormularioNovoEnsaio& f = p.formulario;
  if (auto a = verificar_cadastro(f)) return {std::move(a), std::nullopt};
  const std::optional<int> idade = calcular_idade(f.moldagem, f.rompimento);
  ColetaFamilia familia = coletar_familia(p, idade);
  if (familia.aviso) {
    // Read before the notice is moved into the result, so that a moved-from object is not
    // consulted. It separates the question that can be accepted from errors that must be
    // corrected.
    const bool pergunta = familia.aviso->pergunta;
    return {std::move(familia.aviso), std::nullopt,
            pergunta ? PerguntaNovoEnsaio::NaoConformidade : PerguntaNovoEnsaio::Nenhuma};
  }
  if (auto a = verificar_controle_e_resistencia(f)) return {std::move(a), std::nullopt};
  // Asked only after the mandatory fields are in order, so the operator is not asked to accept
  // something that would still be refused.
  if (!p.idade_fora_aceita)
    if (auto q = pergunta_idade_fora_tolerancia(f, p.idade_programada, p.momento_ensaio))
      return {std::move(q), std::nullopt, PerguntaNovoEnsaio::IdadeForaTolerancia};
  const double capacidade = capacidade_prensa_ensaio(p.perfil_configurado, p.capacidade_perfil_tf,
                                                     p.capacidade_escolhida);
  return {std::nullopt,
          montar_dados_ensaio(f, capacidade, idade, p.amostra_programada_id, familia.registros)};
}

// Only records the consent; the caller has to run continuar_novo_ensaio again with the same
// request. `Nenhuma` changes nothing, so accepting a plain error has no effect.
void aceitar_pergunta(PedidoNovoEnsaio& pedido, PerguntaNovoEnsaio pergunta) {
  switch (pergunta) {
    case PerguntaNovoEnsaio::NaoConformidade:
      pedido.nao_conformidade_aceita = true;
      break;
    case PerguntaNovoEnsaio::IdadeForaTolerancia:
      pedido.idade_fora_aceita = true;
      break;
    case PerguntaNovoEnsaio::Nenhuma:
      break;
  }
}

QString linha_identificacao_ensaio(const DadosEnsaio& d) {
  // Both stay empty without statistical control, and since each carries its own separator no
  // double one appears in the line.
  QString exemplar, controle;
  if (d.controle_estatistico) {
    exemplar = SEP + QStringLiteral("Exemplar: ") + d.exemplar;
    controle = SEP + QStringLiteral("Controle: ") + d.tipo_amostragem;
    if (d.tipo_amostragem != controle_cp::AMOSTRAGEM_TOTAL)
      controle += QStringLiteral(" · Cond. ") + d.condicao_preparo;
  }
  const QString modo =
      SEP + QStringLiteral("Modo: ") +
      (d.modo_ensaio == MODO_AVANCADO ? QStringLiteral("AVANÇADO · LAUDO TÉCNICO")
                                      : QStringLiteral("RÁPIDO · CONTROLE INTERNO")) +
      SEP + QStringLiteral("Aquisição: REAL · N1500");
  const QString idade = d.idade ? QStringLiteral(" | Idade: %1 dias").arg(*d.idade) : QString();
  // A quick test may have no client; the dash keeps the label from standing without a value.
  const QString cliente = d.cliente.trimmed().isEmpty() ? QStringLiteral("-") : d.cliente;
  return d.tipo + SEP + QStringLiteral("Amostra: ") + d.numero + exemplar + controle + SEP +
         QStringLiteral("Cliente: ") + cliente + SEP + QStringLiteral("Prensa: ") +
         formatar_ponto(d.capacidade_prensa_tf, 0) + QStringLiteral(" tf") + modo + idade;
}

QString texto_linha_tipo(const QString& tipo, const QString& texto_area) {
  // Both values are given to a single arg call, so a percent sign inside the first is not taken as
  // a place for the second.
  return QStringLiteral("✓  %1 selecionado   ·   %2").arg(tipo, texto_area);
}

QString texto_linha_modo(const QString& modo) {
  if (modo == MODO_AVANCADO)
    return QStringLiteral(
        "✓ ENSAIO AVANÇADO · coleta normativa completa · saída: Laudo Técnico de Ensaio");
  if (modo == MODO_RAPIDO)
    return QStringLiteral(
        "✓ ENSAIO RÁPIDO · controle interno de qualidade · saída: Relatório de Ensaio");
  // Reached while neither mode has been chosen.
  return QStringLiteral("Selecione como este ensaio será utilizado.");
}

// The area comes from a different source for each family: the caller's plate for pavers, the table
// of types for the others. An advanced block test shows no number because its area depends on
// measurements still to be made.
QString texto_area_tipo(const QString& tipo, bool avancado, double area_placa_dm2) {
  // Stays at zero when the type is not in the table.
  double area_tipo = 0.0;
  for (const auto& t : TIPOS_ENSAIO)
    if (qs(t.chave) == tipo) area_tipo = t.area_dm2;
  switch (familia_do_tipo(tipo)) {
    case FamiliaTipo::Paver:
      return (avancado ? QStringLiteral("Área da placa de ensaio: %1 dm²")
                       : QStringLiteral("Área padrão para controle interno: %1 dm²"))
          .arg(formatar_ponto(area_placa_dm2, 5));
    case FamiliaTipo::Bloco:
      if (avancado) return QStringLiteral("Área bruta: calculada pelas três medições de C × L");
      return QStringLiteral("Área padrão do modelo: %1 dm²").arg(formatar_ponto(area_tipo, 5));
    default:
      return (avancado ? QStringLiteral("Área nominal inicial: %1 dm² · medidas reais obrigatórias")
                       : QStringLiteral("Área nominal para controle interno: %1 dm²"))
          .arg(formatar_ponto(area_tipo, 5));
  }
}

// Keeps the first eight digits, ignores everything else and puts the slashes back: "1203" gives
// "12/03" and "12032024" gives "12/03/2024". No slash is added after the second digit until a
// third exists, so erasing back past it works.
QString mascara_data(const QString& texto) {
  QString digitos;
  for (const QChar c : texto) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digitos += c;
    if (digitos.size() == 8) break;
  }
  if (digitos.size() <= 2) return digitos;
  if (digitos.size() <= 4) return digitos.left(2) + '/' + digitos.mid(2);
  return digitos.left(2) + '/' + digitos.mid(2, 2) + '/' + digitos.mid(4);
}

std::optional<EdicaoMascara> formatar_data_digitada(const QString& texto, int cursor) {
  const QString novo = mascara_data(texto);
  // Text already in its masked form gives no edit. Masking twice changes nothing, so an edit
  // applied from a text-changed handler does not repeat without end.
  if (novo == texto) return std::nullopt;
  // The cursor moves one place for the inserted slash, but not past the end: "123" with the cursor
  // at 3 becomes "12/3" with it at 4.
  return EdicaoMascara{novo, std::min(int(novo.size()), cursor + 1)};
}

// Raises the final run of digits and keeps its width and prefix: "CP-009" gives "CP-010". With no
// final digits "-2" is appended, and an empty number gives "2", as if the sample before it had
// been the first.
QString numero_amostra_subsequente(const QString& numero) {
  const QString t = numero.trimmed();
  if (t.isEmpty()) return QStringLiteral("2");
  // The first group is lazy so that the second takes the whole run of digits. A greedy one would
  // leave it only the last digit, and "CP-19" would become "CP-110".
  static const QRegularExpression final_digitos(QStringLiteral("^(.*?)([0-9]+)$"));
  const auto m = final_digitos.match(t);
  if (!m.hasMatch()) return t + QStringLiteral("-2");
  const QString digitos = m.captured(2);
  // Add one by hand: a run of digits may be longer than any integer type.
  QString proximo = digitos;
  int i = int(proximo.size()) - 1;
  for (; i >= 0; --i) {
    if (proximo[i] == QLatin1Char('9')) {
      // A nine turns to zero and the carry moves left; the first other digit absorbs it and ends
      // the loop.
      proximo[i] = QLatin1Char('0');
    } else {
      proximo[i] = QChar(proximo[i].unicode() + 1);
      break;
    }
  }
  // The index passes the start only if every digit was a nine, so "99" has become "00" and needs
  // the leading 1 to give "100".
  if (i < 0) proximo.prepend(QLatin1Char('1'));
  return m.captured(1) + proximo;
}

// Writes a number as the form shows it, with a decimal comma. A missing, infinite or NaN value
// gives an empty text.
QString texto_numero_formulario(std::optional<double> valor) {
  if (!valor || !std::isfinite(*valor)) return {};
  char buf[64];
  // Gives the shortest text that reads back as the same double, whatever the system locale; 64
  // characters are more than that form needs.
  const auto r = std::to_chars(buf, buf + sizeof buf, *valor);
  QString s = QString::fromLatin1(buf, int(r.ptr - buf));
  // Whole numbers get a decimal place, so 35 becomes "35,0". Text with an exponent is left alone,
  // since ".0" after it would not be a number.
  if (!s.contains('.') && !s.contains('e')) s += QStringLiteral(".0");
  return s.replace('.', ',');
}

}  // namespace korva
