"""What the fake cloud expects in each event and live payload: one small schema per event type.

`falhas_evento(envelope)` and `falhas_ao_vivo(payload)` return the list of what does not fit
(empty when it fits); the peer records them in esquema_falhas.jsonl and answers as usual.
"""

import re

ISO_UTC = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$")
ID_TESTE = re.compile(r"^test_[0-9a-f]{32}$")
CAMPOS_AMOSTRA = ("sample_type", "mode", "sample_number", "client", "work", "batch",
                  "invoice_number", "operator", "test_date")
MAXIMOS = ("max_load_tf", "max_force_kn", "max_resistance_mpa")
VALORES_AO_VIVO = ("elapsed_s", "load_tf", "force_kn", "resistance_mpa") + MAXIMOS + ("rate_mpa_s",)
STATUS_AO_VIVO = {"running", "capturing_drop", "rupture_detected", "rupture_recorded",
                  "finished_pending_save", "invalidated", "cancelled", "idle"}
CAMINHOS_LOCAIS = ("logo_path", "signature_path")


def _numero(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def _texto(v):
    return isinstance(v, str)


def _texto_ou_nulo(v):
    return v is None or isinstance(v, str)


def _iso(v):
    return isinstance(v, str) and ISO_UTC.match(v) is not None


def _objeto(v):
    return isinstance(v, dict)


def _objeto_ou_nulo(v):
    return v is None or isinstance(v, dict)


def _exigir(p, campo, regra, nome, falhas):
    if campo not in p:
        falhas.append("falta %s" % campo)
    elif not regra(p[campo]):
        falhas.append(("%s não é %s: %r" % (campo, nome, p[campo]))[:200])


def _ponto(v):
    return isinstance(v, dict) and _numero(v.get("tempo_s")) and _numero(v.get("resistencia_mpa"))


def _curva(limite):
    return lambda v: isinstance(v, list) and len(v) <= limite and all(_ponto(x) for x in v)


def _empresa_sem_caminhos(v):
    return isinstance(v, dict) and not any(c in v for c in CAMINHOS_LOCAIS)


def _amostra(p, falhas, id_nulo=False):
    regra_id = (lambda v: v is None) if id_nulo else (
        lambda v: isinstance(v, str) and ID_TESTE.match(v) is not None)
    _exigir(p, "test_id", regra_id, "um test_id", falhas)
    for c in CAMPOS_AMOSTRA:
        _exigir(p, c, _texto_ou_nulo, "texto ou null", falhas)


def _inicio(p, f):
    _amostra(p, f)
    _exigir(p, "started_at", _iso, "hora UTC", f)
    _exigir(p, "equipment", _objeto, "objeto", f)
    _exigir(p, "company", _empresa_sem_caminhos, "empresa sem caminhos locais", f)


def _picos(p, f):
    _amostra(p, f)
    _exigir(p, "finished_at", _iso, "hora UTC", f)
    for c in MAXIMOS:
        _exigir(p, c, _numero, "número", f)


def _invalidado(p, f):
    _amostra(p, f)
    _exigir(p, "reason", _texto, "texto", f)
    _exigir(p, "elapsed_s", _numero, "número", f)


def _cancelado(p, f):
    _amostra(p, f)
    _exigir(p, "reason", lambda v: v == "Operador voltou ao cadastro antes da conclusao.",
            "o motivo do cancelamento", f)


def _resultado(p, f):
    _exigir(p, "test_id", lambda v: isinstance(v, str) and ID_TESTE.match(v) is not None,
            "um test_id", f)
    _exigir(p, "local_test_id", lambda v: isinstance(v, int) and not isinstance(v, bool),
            "inteiro", f)
    for c in CAMPOS_AMOSTRA:
        _exigir(p, c, _texto, "texto", f)
    _exigir(p, "finished_at", _iso, "hora UTC", f)
    _exigir(p, "test", _objeto, "objeto", f)
    _exigir(p, "specific_data", _objeto_ou_nulo, "objeto ou null", f)
    _exigir(p, "curve", _curva(400), "curva de até 400 pontos", f)
    _exigir(p, "equipment", _objeto, "objeto", f)
    _exigir(p, "company", _empresa_sem_caminhos, "empresa sem caminhos locais", f)
    _exigir(p, "control_data", _objeto_ou_nulo, "objeto ou null", f)
    _exigir(p, "report_pdf_base64", _texto_ou_nulo, "texto ou null", f)


def _relatorio(p, f):
    _exigir(p, "test_id", _texto, "texto", f)
    _exigir(p, "local_test_id", lambda v: isinstance(v, int) and not isinstance(v, bool),
            "inteiro", f)
    _exigir(p, "report_pdf_base64", lambda v: isinstance(v, str) and v != "", "texto", f)


ESQUEMAS = {
    "test.started": _inicio,
    "test.rupture_detected": _picos,
    "test.finished_pending_save": _picos,
    "test.invalidated": _invalidado,
    "test.cancelled": _cancelado,
    "test.finished": _resultado,
    "test.report.available": _relatorio,
    "profile.company.updated":
        lambda p, f: _exigir(p, "company", _empresa_sem_caminhos, "empresa sem caminhos locais", f),
    "profile.equipment.updated": lambda p, f: _exigir(p, "equipment", _objeto, "objeto", f),
    "profile.equipment_config.updated":
        lambda p, f: _exigir(p, "equipment_config", _objeto, "objeto", f),
}


def falhas_evento(envelope):
    if not isinstance(envelope, dict):
        return ["o evento não é um objeto"]
    falhas = []
    _exigir(envelope, "event_id", lambda v: isinstance(v, str) and v != "", "texto", falhas)
    _exigir(envelope, "occurred_at", _iso, "hora UTC", falhas)
    tipo = envelope.get("event_type")
    esquema = ESQUEMAS.get(tipo)
    if esquema is None:
        return falhas + ["tipo de evento desconhecido: %r" % (tipo,)]
    p = envelope.get("payload")
    if not isinstance(p, dict):
        return falhas + ["payload não é um objeto"]
    for c in ("lab_id", "installation_id", "app_version"):
        _exigir(p, c, _texto, "texto", falhas)
    esquema(p, falhas)
    return falhas


def falhas_ao_vivo(p):
    if not isinstance(p, dict):
        return ["o payload ao vivo não é um objeto"]
    falhas = []
    status = p.get("status")
    if status not in STATUS_AO_VIVO:
        falhas.append("status desconhecido: %r" % (status,))
    ocioso = status == "idle"
    _amostra(dict(p, invoice_number=None) if ocioso else p, falhas, id_nulo=ocioso)
    if ocioso and "invoice_number" in p:
        falhas.append("o painel em repouso não tem invoice_number")
    _exigir(p, "equipment_online", lambda v: isinstance(v, bool), "booleano", falhas)
    _exigir(p, "equipment", _objeto, "objeto", falhas)
    for c in VALORES_AO_VIVO:
        _exigir(p, c, (lambda v: v == 0) if ocioso else _numero, "número", falhas)
    _exigir(p, "curve_tail", (lambda v: v == []) if ocioso else _curva(80),
            "cauda de até 80 pontos", falhas)
    for c in ("lab_id", "installation_id", "app_version"):
        _exigir(p, c, _texto, "texto", falhas)
    _exigir(p, "sent_at", _iso, "hora UTC", falhas)
    return falhas
